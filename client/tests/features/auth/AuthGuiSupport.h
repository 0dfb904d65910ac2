#pragma once

// Helpers of the auth page tests: the running application on a stub, the page of a route, and the texts of the
// dialogs it opens.

#include "AuthTestSupport.h"
#include "GuiTestSupport.h"

#include "app/BrindlowApp.h"
#include "app/Navigator.h"
#include "features/auth/bloc/AuthBloc.h"
#include "features/auth/presentation/widgets/AuthTextField.h"

#include <QDialog>
#include <QDir>
#include <QPainter>
#include <QPixmap>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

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

} // namespace AuthGui
