#pragma once

#include <QString>

class MessageBar;
class QWidget;

// A green success bar at the bottom centre of the window that leaves by itself after a few seconds.
class AdaptiveSnackbar
{
public:
    AdaptiveSnackbar() = delete;

    static constexpr int kDurationMs = 3000;

    static MessageBar *show(QWidget *context, const QString &message);
};
