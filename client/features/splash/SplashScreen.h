#pragma once

#include <QDateTime>
#include <QWidget>

#include <functional>

// The first page: a centred busy indicator while the stored token decides between the sign-in page and the
// dashboard. It replaces itself with the answer, but only while it is still on the page stack.
class SplashScreen : public QWidget
{
    Q_OBJECT
public:
    explicit SplashScreen(QWidget *parent = nullptr);

    using Clock = std::function<QDateTime()>;
    // Tests pin "now"; an empty clock restores the system clock.
    static void setClock(Clock clock);
    static QDateTime now();

private:
    void _decide();
};
