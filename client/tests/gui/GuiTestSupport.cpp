/*
 * Implements the GUI test helpers. Each helper class installs a process-wide hook in its
 * constructor: the dialog observer, the UI scheduler, the Qt message handler, the URL launcher or
 * the storage root. Its destructor clears that hook rather than restoring an earlier one, so each
 * helper belongs to one test's scope. The free functions point the API client at the stub, start
 * the application, build a JWT and press a dialog button.
 */
#include "GuiTestSupport.h"

#include <QPushButton>
#include <QTest>

#include "app/BrindlowApp.h"
#include "core/network/ApiClient.h"
#include "core/network/ApiConfig.h"
#include "core/utils/PlatformUtils.h"
#include "core/utils/StorageUtils.h"
#include "shared/views/DialogHook.h"
#include "shared/views/UiScheduler.h"
#include "support/HttpStub.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutex>
#include <QUrl>
#include <QWidget>
#include <qcoro/qcorotask.h>

namespace GuiTest {

DialogRecorder::DialogRecorder()
{
    // Stored as QPointer, so a dialog deleted elsewhere reads as null instead of dangling.
    DialogHook::setObserver([this](QDialog *dialog) { m_dialogs.append(dialog); });
}

DialogRecorder::~DialogRecorder()
{
    // The observer captures this, so it is cleared before the recorder goes away.
    DialogHook::setObserver({});
    // std::as_const keeps the range-for from detaching the list; only dialogs that still exist are
    // deleted.
    for (const QPointer<QDialog> &dialog : std::as_const(m_dialogs)) {
        if (dialog)
            delete dialog.data();
    }
}

QList<QDialog *> DialogRecorder::open() const
{
    QList<QDialog *> result;
    for (const QPointer<QDialog> &dialog : m_dialogs) {
        // A dialog that is alive but hidden counts as closed.
        if (dialog && dialog->isVisible())
            result.append(dialog);
    }
    return result;
}

QDialog *DialogRecorder::latest(const QString &objectName) const
{
    const QList<QDialog *> shown = open();
    // Walking backwards returns the newest match; an empty name matches any open dialog.
    for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
        if (objectName.isEmpty() || (*it)->objectName() == objectName)
            return *it;
    }
    return nullptr;
}

ManualScheduler::ManualScheduler()
{
    // Delayed work is only queued here; nothing runs until fireAll.
    UiScheduler::setScheduler([this](QObject *context, std::chrono::milliseconds delay, std::function<void()> task) {
        m_tasks.append(Task{context, delay, std::move(task)});
    });
}

ManualScheduler::~ManualScheduler()
{
    UiScheduler::setScheduler({});
}

void ManualScheduler::fireAll()
{
    // The list is taken and emptied before running, so tasks scheduled by the tasks being run wait
    // for the next fireAll instead of growing the list under the loop.
    const QList<Task> tasks = std::exchange(m_tasks, {});
    for (const Task &task : tasks) {
        // A QTimer with a context never fires after its context died; neither does this.
        if (task.context)
            task.run();
    }
}

namespace {
// These are globals because a Qt message handler is a plain function pointer with no user data.
QMutex g_consoleMutex;
QStringList g_consoleLines;
QtMessageHandler g_previousHandler = nullptr;

void captureHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        QMutexLocker lock(&g_consoleMutex);
        // The lock covers only the append, so the chained handler is called without holding it.
        g_consoleLines.append(message);
    }
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}
} // namespace

ConsoleCapture::ConsoleCapture()
{
    QMutexLocker lock(&g_consoleMutex);
    g_consoleLines.clear();
    // The handler that was installed before is kept so each message still reaches it and the
    // destructor can put it back.
    g_previousHandler = qInstallMessageHandler(captureHandler);
}

ConsoleCapture::~ConsoleCapture()
{
    qInstallMessageHandler(g_previousHandler);
    g_previousHandler = nullptr;
}

QStringList ConsoleCapture::lines() const
{
    QMutexLocker lock(&g_consoleMutex);
    return g_consoleLines;
}

bool ConsoleCapture::contains(const QString &fragment) const
{
    const QStringList all = lines();
    // True when the fragment appears anywhere inside any captured line.
    return std::any_of(all.begin(), all.end(), [&](const QString &line) { return line.contains(fragment); });
}

UrlLauncherRecorder::UrlLauncherRecorder(bool result)
    : m_opened(std::make_shared<QList<QUrl>>())
{
    // The list is shared with the launcher lambda, so recording stays valid for as long as either
    // one holds it.
    auto opened = m_opened;
    PlatformUtils::setUrlLauncher([opened, result](const QUrl &url) {
        opened->append(url);
        return result;
    });
}

UrlLauncherRecorder::~UrlLauncherRecorder()
{
    PlatformUtils::setUrlLauncher({});
}

QList<QUrl> UrlLauncherRecorder::opened() const
{
    return *m_opened;
}

TempStorage::TempStorage()
{
    // An unusable temporary directory leaves m_ok false and the storage settings untouched.
    if (!m_dir.isValid())
        return;
    StorageUtils::setRootForTesting(m_dir.path());
    StorageUtils::resetForTesting();
    // Awaited in a coroutine rather than with QCoro::waitFor, which never returns when the task has already ended
    // by throwing before its first suspension.
    bool done = false;
    bool ok = false;
    // The catch also sets done, so a failing open ends the wait loop instead of running into the
    // deadline.
    auto open = [&]() -> QCoro::Task<void> {
        try {
            co_await StorageUtils::init();
            ok = true;
        } catch (...) {
            ok = false;
        }
        done = true;
    };
    open();
    // Events are pumped until the coroutine finishes or 30 s pass; a timeout leaves m_ok false.
    QDeadlineTimer deadline(std::chrono::seconds(30));
    while (!done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    m_ok = done && ok;
}

TempStorage::~TempStorage()
{
    // Storage is reset before its root is cleared, the reverse of the constructor.
    StorageUtils::resetForTesting();
    StorageUtils::setRootForTesting(QString());
}

void useStub(HttpStub &stub)
{
    ApiConfig::setBaseUrlForTesting(stub.baseUrl());
    // Creating the client right after setting the URL fixes it to the stub before any page can
    // create it.
    ApiClient::instance();
}

std::unique_ptr<BrindlowApp> startApp()
{
    auto app = std::make_unique<BrindlowApp>();
    app->show();
    return app;
}

QString tokenWithPayload(const QByteArray &payloadJson)
{
    const auto encoding = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;
    // Both segments are base64url without padding, as JWT segments are; the third segment is a
    // fixed string.
    const QByteArray header = QByteArray(R"({"alg":"HS256","typ":"JWT"})").toBase64(encoding);
    return QString::fromLatin1(header + '.' + payloadJson.toBase64(encoding) + ".c2lnbmF0dXJl");
}

bool pressButton(QDialog *dialog, const QString &caption)
{
    if (!dialog)
        return false;
    for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
        // Disabled buttons are skipped, so an enabled button with the same caption further on can
        // still match.
        if (button->text() == caption && button->isEnabled()) {
            QTest::mouseClick(button, Qt::LeftButton);
            return true;
        }
    }
    return false;
}

} // namespace GuiTest
