#include "app/BrindlowApp.h"
#include "app/ErrorViewHook.h"
#include "core/error/Failure.h"
#include "core/network/ApiClient.h"
#include "core/utils/StorageUtils.h"

#include <QApplication>
#include <QDebug>
#include <QTimer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <cstdio>

namespace {

// Developer-only: BRINDLOW_QUIT_AFTER_FIRST_PAINT=1 ends the process right after the window's first paint, which
// is what the start-up benchmark measures.
class QuitAfterFirstPaint : public QObject
{
public:
    explicit QuitAfterFirstPaint(QWidget *window)
        : m_window(window)
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_done && event->type() == QEvent::Paint) {
            auto *widget = qobject_cast<QWidget *>(watched);
            if (widget && widget->window() == m_window) {
                m_done = true;
                // Quit once the paint has been delivered, not from inside it.
                QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            }
        }
        return false;
    }

private:
    QWidget *m_window;
    bool m_done = false;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brindlow"));
    QApplication::setOrganizationName(QStringLiteral("Brindlow"));
    QApplication::setApplicationVersion(QStringLiteral("1.0.7"));

    ErrorViewHook::install();

    // The start-up continues in a coroutine: the stores open asynchronously, and only once they are open may the
    // HTTP client and the application root exist.
    enum class Startup { Pending, Failed, Started };
    Startup startup = Startup::Pending;
    std::unique_ptr<BrindlowApp> root;
    std::unique_ptr<QuitAfterFirstPaint> quitAfterPaint;
    auto start = [&]() -> QCoro::Task<void> {
        try {
            co_await StorageUtils::init();
        } catch (const Failure &failure) {
            std::fprintf(stderr, "%s\n", failure.message().toUtf8().constData());
            startup = Startup::Failed;
        }
        if (startup == Startup::Failed) {
            QCoreApplication::exit(1);
            co_return;
        }
        ApiClient::instance();
        root = std::make_unique<BrindlowApp>();
        if (qEnvironmentVariableIntValue("BRINDLOW_QUIT_AFTER_FIRST_PAINT") == 1)
            quitAfterPaint = std::make_unique<QuitAfterFirstPaint>(root->window());
        root->show();
        startup = Startup::Started;
    };
    start();
    // A failure before the event loop runs cannot be reported through exit(): the loop is not running yet.
    if (startup == Startup::Failed)
        return 1;
    const int status = app.exec();
    quitAfterPaint.reset();
    root.reset();
    return status;
}
