#pragma once

// Helpers of the auth page tests: the running application on a stub, the page of a route, and the texts of the
// dialogs it opens.

#include "AuthTestSupport.h"
#include "GuiTestSupport.h"

#include "app/BrindlowApp.h"
#include "app/Navigator.h"
#include "features/auth/bloc/AuthBloc.h"
#include "features/auth/presentation/pages/LoginPage.h"
#include "features/auth/presentation/widgets/AuthTextField.h"
#include "support/HttpStub.h"

#include <QDialog>
#include <QDir>
#include <QPainter>
#include <QPixmap>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace AuthGui {

// The text of a dialog's label by object name ("titleLabel", "contentLabel", "messageLabel"), empty when missing.
inline QString labelText(const QDialog *dialog, const char *name)
{
    const auto *label = dialog ? dialog->findChild<QLabel *>(QLatin1String(name)) : nullptr;
    return label ? label->text() : QString();
}

using GuiTest::pressButton;

inline void type(QLineEdit *edit, const QString &text)
{
    edit->clear();
    if (!text.isEmpty())
        QTest::keyClicks(edit, text);
}

inline QString errorOf(const AuthTextField *field)
{
    return field->errorText();
}

// With BRINDLOW_SCREENSHOT_DIR set, saves the window (and a dialog over it) as <name>.png there, for looking at.
inline void saveShot(QWidget *window, const QString &name, QWidget *dialog = nullptr)
{
    const QString dir = qEnvironmentVariable("BRINDLOW_SCREENSHOT_DIR");
    if (dir.isEmpty() || !window)
        return;
    QPixmap shot = window->grab();
    if (dialog) {
        QPainter painter(&shot);
        painter.drawPixmap(0, 0, dialog->grab());
    }
    shot.save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

// The fixture of the page tests: the real application on fresh temporary storage for each test, talking to the
// loopback stub, with its countdowns on a manual ticker. The test classes call these from their own slots.
class AuthPageTestBase : public QObject
{
protected:
    bool startStub()
    {
        if (!m_stub.start())
            return false;
        GuiTest::useStub(m_stub);
        return true;
    }

    bool freshStorage()
    {
        m_storage = std::make_unique<GuiTest::TempStorage>();
        m_dialogs = std::make_unique<GuiTest::DialogRecorder>();
        return m_storage->isValid();
    }

    void tearDown()
    {
        m_dialogs.reset();
        m_app.reset();
        delete m_ticker;
        m_ticker = nullptr;
        m_storage.reset();
        m_stub.clear();
    }

    // Starts the application; without a stored token the splash leads to the sign-in page.
    Navigator *startAtSignIn()
    {
        m_app = GuiTest::startApp();
        m_ticker = new AuthTest::ManualTicker;
        m_app->bloc<AuthBloc>().setDelay(m_ticker->delay());
        Navigator *navigator = m_app->navigator();
        QTest::qWaitFor([navigator] { return qobject_cast<LoginPage *>(navigator->currentPage()) != nullptr; });
        return navigator;
    }

    HttpStub m_stub;
    std::unique_ptr<GuiTest::TempStorage> m_storage;
    std::unique_ptr<GuiTest::DialogRecorder> m_dialogs;
    std::unique_ptr<BrindlowApp> m_app;
    AuthTest::ManualTicker *m_ticker = nullptr;
};

} // namespace AuthGui
