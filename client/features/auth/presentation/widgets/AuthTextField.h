#pragma once

#include "features/auth/presentation/widgets/AuthIcons.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;

// A labelled text field of the auth pages: caption above, a leading glyph, and the message of its check below.
// Checks run only when the form is submitted.
class AuthTextField : public QWidget
{
    Q_OBJECT
public:
    using Validator = std::function<std::optional<QString>(const QString &text)>;

    AuthTextField(const QString &label, const QString &hint, AuthIcons::Glyph glyph, QWidget *parent = nullptr);

    QLineEdit *lineEdit() const { return m_edit; }
    QLabel *errorLabel() const { return m_error; }
    QString text() const;
    void setText(const QString &text);

    void setLabel(const QString &label);
    QString label() const;
    // The caption's height with the spacing below it: where the line edit begins.
    int labelHeight() const;
    void setHint(const QString &hint);

    // Names the line edit "<name>Edit" and the message "<name>Error" so that tests find them.
    void setFieldName(const QString &name);

    void setValidator(Validator validator) { m_validator = std::move(validator); }
    // Runs the check on the current text and shows its message; true when the text passes.
    bool validate();
    QString errorText() const;
    void clearError();

private:
    QLabel *m_label;
    QLineEdit *m_edit;
    QLabel *m_error;
    Validator m_validator;
};
