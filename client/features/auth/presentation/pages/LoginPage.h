#pragma once

#include <QPointer>
#include <QWidget>

class AuthBloc;
class AuthTextField;
class CaptchaWidget;
class PasswordField;
class QLabel;
class QPushButton;
class SegmentedSwitch;
class SetPasswordDialog;
struct AuthFailure;

// The page of "/auth/login": sign in by account and password, or by phone and SMS code, through AuthBloc. Pre-fills
// the last account, leads to the registration page, and opens the set-password dialog when the service reports
// that a code-registered account has no password yet (code 421).
class LoginPage : public QWidget
{
    Q_OBJECT
public:
    explicit LoginPage(AuthBloc *bloc = nullptr, QWidget *parent = nullptr);
    ~LoginPage() override;

    bool isCodeMode() const { return m_codeMode; }
    // Choosing the mode shown does nothing; switching clears the field the other mode does not show.
    void setCodeMode(bool codeMode);
    void submit();

    AuthTextField *accountField() const { return m_account; }
    CaptchaWidget *captcha() const { return m_captcha; }
    PasswordField *passwordField() const { return m_password; }
    QPushButton *loginButton() const { return m_loginButton; }
    SetPasswordDialog *setPasswordDialog() const;

private:
    void _render();
    void _onState();
    void _requestCode();
    void _openSetPasswordDialog(const QString &phone);
    void _showPasswordSetNotice();
    bool _busy() const;

    AuthBloc &m_bloc;
    bool m_codeMode = false;
    bool m_passwordVisible = false;

    SegmentedSwitch *m_modeSwitch;
    QLabel *m_subtitle = nullptr;
    AuthTextField *m_account;
    CaptchaWidget *m_captcha;
    PasswordField *m_password;
    QPushButton *m_loginButton;
    QPushButton *m_registerLink;
    QPushButton *m_wechatButton;
    QPointer<SetPasswordDialog> m_setPasswordDialog;
    QString m_setPasswordPhone;
};
