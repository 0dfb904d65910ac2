#pragma once

#include <QWidget>

class AuthBloc;
class AuthTextField;
class CaptchaWidget;
class PasswordField;
class QLabel;
class QPushButton;
class SegmentedSwitch;

// The page of "/auth/register": a new user registers with phone, SMS code and password, or with e-mail and password;
// a user name is optional. On success the service has already signed the user in and the page leads to the shell.
class RegisterPage : public QWidget
{
    Q_OBJECT
public:
    explicit RegisterPage(AuthBloc *bloc = nullptr, QWidget *parent = nullptr);
    ~RegisterPage() override;

    bool isEmailMode() const { return m_emailMode; }
    void setEmailMode(bool emailMode);
    void submit();

    AuthTextField *phoneField() const { return m_phone; }
    AuthTextField *emailField() const { return m_email; }
    CaptchaWidget *captcha() const { return m_captcha; }
    PasswordField *passwordField() const { return m_password; }
    PasswordField *confirmField() const { return m_confirm; }
    AuthTextField *userNameField() const { return m_userName; }
    QPushButton *registerButton() const { return m_registerButton; }

private:
    void _render();
    void _onState();
    void _showAlreadyRegistered(const QString &text);
    void _backToLogin();
    bool _busy() const;

    AuthBloc &m_bloc;
    bool m_emailMode = false;
    bool m_passwordVisible = false;
    bool m_confirmVisible = false;

    QPushButton *m_backButton;
    QLabel *m_subtitle;
    SegmentedSwitch *m_modeSwitch;
    AuthTextField *m_phone;
    AuthTextField *m_email;
    CaptchaWidget *m_captcha;
    PasswordField *m_password;
    PasswordField *m_confirm;
    AuthTextField *m_userName;
    QPushButton *m_registerButton;
    QPushButton *m_loginLink;
};
