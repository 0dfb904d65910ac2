#pragma once

// Support for GUI tests: dialogs never block (they are recorded as they open and answered by the test), delayed UI
// work is fired by hand, console lines can be read back, and the real application starts on throw-away
// directories.

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <memory>

class BrindlowApp;
class HttpStub;
class QUrl;

namespace GuiTest {

// Records every dialog opened through DialogHook while it lives.
class DialogRecorder
{
public:
    DialogRecorder();
    ~DialogRecorder();

    int count() const { return int(m_dialogs.size()); }
    // The dialogs still open, oldest first.
    QList<QDialog *> open() const;
    // The most recently opened dialog with that object name that is still open, or nullptr.
    QDialog *latest(const QString &objectName = QString()) const;

private:
    QList<QPointer<QDialog>> m_dialogs;
};

// Replaces the UI timers: delayed tasks wait in a list until the test fires them.
class ManualScheduler
{
public:
    ManualScheduler();
    ~ManualScheduler();

    int pending() const { return int(m_tasks.size()); }
    std::chrono::milliseconds delayOf(int index) const { return m_tasks.at(index).delay; }
    // Runs every pending task whose context still exists, in order.
    void fireAll();

private:
    struct Task
    {
        QPointer<QObject> context;
        std::chrono::milliseconds delay;
        std::function<void()> run;
    };
    QList<Task> m_tasks;
};

// Collects the lines written through Qt's message handler while it lives.
class ConsoleCapture
{
public:
    ConsoleCapture();
    ~ConsoleCapture();
    QStringList lines() const;
    bool contains(const QString &fragment) const;
};

// Records the addresses the client asks the system browser to open; answers with `result`.
class UrlLauncherRecorder
{
public:
    explicit UrlLauncherRecorder(bool result = true);
    ~UrlLauncherRecorder();
    QList<QUrl> opened() const;

private:
    std::shared_ptr<QList<QUrl>> m_opened;
};

// Points local storage at a fresh temporary directory and opens it. Call once per test case (init()).
class TempStorage
{
public:
    TempStorage();
    ~TempStorage();
    bool isValid() const { return m_ok; }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    bool m_ok = false;
};

// Points the shared HTTP client at `stub`. The client reads the base URL once, so every test of a process that uses
// the network must use the same stub (keep it for the whole test class).
void useStub(HttpStub &stub);

// Starts the real application root with its window shown, as main() does after storage is open.
std::unique_ptr<BrindlowApp> startApp();

// A JWT whose payload is `payloadJson` (no signature check happens on the client).
QString tokenWithPayload(const QByteArray &payloadJson);

// Presses the dialog's enabled button with that caption; false when there is none.
bool pressButton(QDialog *dialog, const QString &caption);

} // namespace GuiTest
