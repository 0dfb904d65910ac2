/*
 * Turns an AuthTextField into a masked password input with an eye action at its end. The eye and
 * the Enter key only call callbacks the page has set. setTextVisible() is what actually changes
 * the echo mode and swaps the eye glyph.
 */
#include "features/auth/presentation/widgets/PasswordField.h"

#include "features/auth/presentation/AuthStyle.h"

#include <QAction>
#include <QLineEdit>

PasswordField::PasswordField(const QString &label, const QString &hint, QWidget *parent)
    : AuthTextField(label, hint, AuthIcons::Glyph::Lock, parent)
{
    QLineEdit *edit = lineEdit();
    edit->setEchoMode(QLineEdit::Password);
    // Tells input methods that the text is hidden and sensitive, and turns off prediction.
    edit->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    m_toggle = edit->addAction(AuthIcons::icon(AuthIcons::Glyph::Eye, 18, AuthStyle::iconGrey()),
                               QLineEdit::TrailingPosition);
    m_toggle->setObjectName(QStringLiteral("toggleVisibilityAction"));
    connect(m_toggle, &QAction::triggered, this, [this] {
        // The enabled check stands alongside setFieldEnabled, so a disabled field never reaches
        // the callback. The field never flips its own visibility.
        if (m_onToggle && isEnabled())
            m_onToggle();
    });
    connect(edit, &QLineEdit::returnPressed, this, [this] {
        if (m_onSubmitted)
            m_onSubmitted(lineEdit()->text());
    });
}

void PasswordField::setTextVisible(bool visible)
{
    m_textVisible = visible;
    lineEdit()->setEchoMode(visible ? QLineEdit::Normal : QLineEdit::Password);
    // The eye shows what pressing it will do: hide visible text, show hidden text.
    m_toggle->setIcon(AuthIcons::icon(visible ? AuthIcons::Glyph::EyeOff : AuthIcons::Glyph::Eye, 18,
                                      AuthStyle::iconGrey()));
}

void PasswordField::setFieldEnabled(bool enabled)
{
    setEnabled(enabled);
    // Disables the eye action along with the widget itself.
    m_toggle->setEnabled(enabled);
}
