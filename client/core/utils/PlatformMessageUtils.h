#pragma once

#include <QString>

class MessageBar;
class QWidget;

// Success messages laid over the current window: a green bar with "关闭", 20 from the left, right and bottom edges,
// removed after three seconds or at once by "关闭". Several messages stack.
class PlatformMessageUtils
{
public:
    PlatformMessageUtils() = delete;

    static constexpr int kDurationMs = 3000;

    static MessageBar *showMessage(QWidget *context, const QString &message);
};
