#pragma once

#include "features/auth/presentation/widgets/AuthTextField.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class AuthBloc;
class QLineEdit;
class QPushButton;

// The code field with its code-request button. The button reads "获取验证码", or "重发(n)" while the latest auth
// state is AuthCaptchaSent, and is usable only when the form is not busy and no such state is shown.
// Pressing it asks AuthBloc for a registration code for the phone typed in `phoneController`, unless the page
// gives its own request action.
class CaptchaWidget : public QWidget
{
    Q_OBJECT
public:
    CaptchaWidget(AuthBloc &bloc, QLineEdit *phoneController, QString type = QStringLiteral("register"),
                  QWidget *parent = nullptr);

    AuthTextField *field() const { return m_field; }
    QLineEdit *controller() const { return m_field->lineEdit(); }
    QPushButton *button() const { return m_button; }

    void setLoading(bool loading);
    bool isLoading() const { return m_loading; }
    void setValidator(AuthTextField::Validator validator) { m_field->setValidator(std::move(validator)); }
    void setOnRequest(std::function<void()> action) { m_onRequest = std::move(action); }

    // Caption and enabling from the current state of the machine.
    void refresh();

private:
    void _request();

    AuthBloc &m_bloc;
    QPointer<QLineEdit> m_phone;
    QString m_type;
    AuthTextField *m_field;
    QPushButton *m_button;
    bool m_loading = false;
    std::function<void()> m_onRequest;
};
