#pragma once

#include "shared/views/OverlayDialog.h"

class AuthBloc;
class AuthTextField;
class CaptchaWidget;
class PasswordField;
class QPushButton;

// "设置登录密码": an account registered by SMS code sets its first password with a fresh code. Modal; a click
// outside does not close it. Renders from and listens to the same AuthBloc as the page beneath.
class SetPasswordDialog : public OverlayDialog
{
    Q_OBJECT
public:
    SetPasswordDialog(AuthBloc &bloc, QString phone, QWidget *context);

    QString phone() const { return m_phone; }
    CaptchaWidget *captcha() const { return m_captcha; }
    PasswordField *newPasswordField() const { return m_newPassword; }
    PasswordField *confirmField() const { return m_confirm; }
    QPushButton *submitButton() const { return m_submit; }

    void submit();

private:
    void _render();
    void _onState();

    AuthBloc &m_bloc;
    QString m_phone;
    AuthTextField *m_phoneField;
    CaptchaWidget *m_captcha;
    PasswordField *m_newPassword;
    PasswordField *m_confirm;
    QPushButton *m_cancel;
    QPushButton *m_submit;
    bool m_newVisible = false;
    bool m_confirmVisible = false;
};
