/*
 * Builds a three-row column: caption, a line edit with a leading glyph, and a hidden message
 * label. It runs its optional check only on demand. validate() sets the message, its visibility
 * and the edit's "invalid" property from the validator's result. clearError() resets them, and
 * errorText() reads back only a message that is shown.
 */
#include "features/auth/presentation/widgets/AuthTextField.h"

#include "features/auth/presentation/AuthStyle.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QVBoxLayout>

AuthTextField::AuthTextField(const QString &label, const QString &hint, AuthIcons::Glyph glyph, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // This is the same 4 pixels that labelHeight() adds to the caption height, so callers can line
    // up with the edit.
    layout->setSpacing(4);

    m_label = new QLabel(label, this);
    m_label->setStyleSheet(QStringLiteral("color: #424242; font-size: 13px;"));
    layout->addWidget(m_label);

    m_edit = new QLineEdit(this);
    m_edit->setPlaceholderText(hint);
    m_edit->setMinimumHeight(44);
    m_edit->setStyleSheet(AuthStyle::lineEditStyle());
    m_edit->addAction(AuthIcons::icon(glyph, 18, AuthStyle::iconGrey()), QLineEdit::LeadingPosition);
    layout->addWidget(m_edit);

    m_error = new QLabel(this);
    m_error->setStyleSheet(QStringLiteral("color: #D32F2F; font-size: 12px;"));
    m_error->setWordWrap(true);
    // The message stays hidden until a check fails, so an unchecked field takes no room for it.
    m_error->hide();
    layout->addWidget(m_error);
}

QString AuthTextField::text() const
{
    return m_edit->text();
}

void AuthTextField::setText(const QString &text)
{
    m_edit->setText(text);
}

void AuthTextField::setLabel(const QString &label)
{
    m_label->setText(label);
}

QString AuthTextField::label() const
{
    return m_label->text();
}

int AuthTextField::labelHeight() const
{
    return m_label->sizeHint().height() + 4;
}

void AuthTextField::setHint(const QString &hint)
{
    m_edit->setPlaceholderText(hint);
}

void AuthTextField::setFieldName(const QString &name)
{
    setObjectName(name + QStringLiteral("Field"));
    m_edit->setObjectName(name + QStringLiteral("Edit"));
    m_error->setObjectName(name + QStringLiteral("Error"));
}

bool AuthTextField::validate()
{
    // With no validator set, the message is empty and the text always passes.
    const std::optional<QString> message = m_validator ? m_validator(m_edit->text()) : std::nullopt;
    m_error->setText(message.value_or(QString()));
    m_error->setVisible(message.has_value());
    m_edit->setProperty("invalid", message.has_value());
    // Style sheets read dynamic properties only when a widget is polished, so the edit is
    // repolished for an [invalid] selector to pick up the new value.
    m_edit->style()->unpolish(m_edit);
    m_edit->style()->polish(m_edit);
    return !message;
}

QString AuthTextField::errorText() const
{
    // Asks whether the message is shown within this field rather than on screen, so the check also
    // works while the page itself is hidden.
    return m_error->isVisibleTo(const_cast<AuthTextField *>(this)) ? m_error->text() : QString();
}

void AuthTextField::clearError()
{
    m_error->clear();
    m_error->hide();
    m_edit->setProperty("invalid", false);
}
