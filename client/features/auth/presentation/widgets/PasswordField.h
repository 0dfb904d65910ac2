#pragma once

#include "features/auth/presentation/widgets/AuthTextField.h"

#include <functional>

class QAction;

// A password input with a lock glyph in front and a show/hide eye at its end. The page owns the visibility flag: the
// eye only asks for it to be flipped (onToggleVisibility), and works only while the field is enabled.
class PasswordField : public AuthTextField
{
    Q_OBJECT
public:
    PasswordField(const QString &label, const QString &hint, QWidget *parent = nullptr);

    QLineEdit *controller() const { return lineEdit(); }

    void setTextVisible(bool visible);
    bool isTextVisible() const { return m_textVisible; }
    void setOnToggleVisibility(std::function<void()> action) { m_onToggle = std::move(action); }
    void setFieldEnabled(bool enabled);
    // Enter in the field runs this with the field's text.
    void setOnSubmitted(std::function<void(const QString &)> action) { m_onSubmitted = std::move(action); }

    QAction *toggleAction() const { return m_toggle; }

private:
    QAction *m_toggle;
    bool m_textVisible = false;
    std::function<void()> m_onToggle;
    std::function<void(const QString &)> m_onSubmitted;
};
