/*
 * Shows a centred progress ring and then, on the next pass of the event loop, reads the stored
 * token and lets SplashDecision pick the route. It clears the token when the decision asks for it,
 * and replaces itself on the navigator with that route. Every splash screen shares one clock, kept
 * as a function-local static; while that clock is empty, now() falls back to the system UTC time.
 */
#include "features/splash/SplashScreen.h"

#include "app/Navigator.h"
#include "core/utils/StorageUtils.h"
#include "features/splash/SplashDecision.h"
#include "shared/views/ProgressRing.h"

#include <QDebug>
#include <QVBoxLayout>

namespace {
SplashScreen::Clock &splashClock()
{
    // Created on first use and kept for the rest of the process, so a clock set by setClock stays
    // in force until it is replaced.
    static SplashScreen::Clock instance;
    return instance;
}
} // namespace

SplashScreen::SplashScreen(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("splashScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new ProgressRing(this), 0, Qt::AlignCenter);
    // Decided after the page is on the stack, so that the replacement has a page to replace.
    QMetaObject::invokeMethod(this, &SplashScreen::_decide, Qt::QueuedConnection);
}

void SplashScreen::setClock(Clock newClock)
{
    splashClock() = std::move(newClock);
}

QDateTime SplashScreen::now()
{
    return splashClock() ? splashClock()() : QDateTime::currentDateTimeUtc();
}

void SplashScreen::_decide()
{
    std::optional<QString> token;
    // A failed read is logged and leaves the token absent, so decide still runs, with no token.
    try {
        token = StorageUtils::getToken();
    } catch (const std::exception &error) {
        qInfo().noquote() << "splash: the stored token could not be read:" << error.what();
    } catch (...) {
        qInfo().noquote() << "splash: the stored token could not be read";
    }
    const SplashDecision decision = SplashDecision::decide(token, now());
    if (decision.clearToken) {
        try {
            StorageUtils::clearToken();
        } catch (const std::exception &error) {
            qInfo().noquote() << "splash: the stored token could not be cleared:" << error.what();
        } catch (...) {
            qInfo().noquote() << "splash: the stored token could not be cleared";
        }
    }
    // Without a navigator the decision is still computed and the token may still be cleared, but
    // no page changes.
    if (Navigator *navigator = Navigator::of(this))
        navigator->replacePage(this, decision.route);
}
