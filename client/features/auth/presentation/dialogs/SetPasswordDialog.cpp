/*
 * Builds the modal set-password dialog for an account that has no password yet: a read-only phone
 * field, a code field, a new password and its confirmation, and cancel and submit buttons. submit
 * validates all three editable fields and sends an AuthSetPasswordEvent to the shared AuthBloc.
 * The dialog listens to that same bloc; each state change re-renders the busy look, closes the
 * dialog with true on AuthPasswordSetSuccess, and shows most failures in an error dialog.
 */
#include "features/auth/presentation/dialogs/SetPasswordDialog.h"

#include "core/config/AppTheme.h"
#include "core/error/ErrorHandler.h"
#include "features/auth/bloc/AuthBloc.h"
#include "features/auth/presentation/AuthPageSupport.h"
#include "features/auth/presentation/AuthValidators.h"
#include "features/auth/presentation/widgets/CaptchaWidget.h"
#include "features/auth/presentation/widgets/PasswordField.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kSubmitCaption = QStringLiteral("设置并登录");
}

// The card is a fixed 400 by 756. A click outside does not dismiss it, so it closes only through
// cancel, success, or dismissal by the OverlayDialog base.
SetPasswordDialog::SetPasswordDialog(AuthBloc &bloc, QString phone, QWidget *context)
    : OverlayDialog(context, QSize(400, 756)), m_bloc(bloc), m_phone(std::move(phone))
{
    setObjectName(QStringLiteral("setPasswordDialog"));
    setWindowTitle(QStringLiteral("设置登录密码"));
    setDismissOnOutsideClick(false);

    QVBoxLayout *layout = cardLayout();
    layout->setSpacing(12);
    auto *title = new QLabel(QStringLiteral("设置登录密码"), card());
    title->setObjectName(QStringLiteral("titleLabel"));
    AppTheme::applyTextStyle(title, AppTheme::TextStyle::Title);
    layout->addWidget(title);

    auto *explanation =
        new QLabel(QStringLiteral("您的账号通过验证码注册，尚未设置密码。\n请获取验证码并设置初始密码后登录。"), card());
    explanation->setObjectName(QStringLiteral("explanationLabel"));
    explanation->setWordWrap(true);
    explanation->setStyleSheet(QStringLiteral("color: #757575; font-size: 13px;"));
    layout->addWidget(explanation);

    m_phoneField = new AuthTextField(QStringLiteral("手机号"), QString(), AuthIcons::Glyph::Phone, card());
    m_phoneField->setFieldName(QStringLiteral("phone"));
    m_phoneField->setText(m_phone);
    // The phone can be read but not edited. The captcha widget is built on this line edit, and the
    // code request itself sends m_phone.
    m_phoneField->lineEdit()->setReadOnly(true);
    layout->addWidget(m_phoneField);

    m_captcha = new CaptchaWidget(m_bloc, m_phoneField->lineEdit(), QStringLiteral("login"), card());
    m_captcha->setValidator(AuthValidators::setPasswordCode);
    // The request sends the purpose "login" with the stored phone rather than the field's text, so
    // the code is always asked for the phone the dialog was opened with.
    m_captcha->setOnRequest([this] { m_bloc.add(AuthSendCaptchaEvent{m_phone.trimmed(), QStringLiteral("login")}); });
    layout->addWidget(m_captcha);

    m_newPassword = new PasswordField(QStringLiteral("新密码"), QStringLiteral("6-20位，含字母+数字，可含特殊字符"), card());
    m_newPassword->setFieldName(QStringLiteral("newPassword"));
    m_newPassword->setValidator(AuthValidators::newPassword);
    // Each password field keeps its own visibility flag, so showing one does not reveal the other.
    m_newPassword->setOnToggleVisibility([this] {
        m_newVisible = !m_newVisible;
        m_newPassword->setTextVisible(m_newVisible);
    });
    // Enter in the new-password field moves focus to the confirmation, and Enter there submits.
    m_newPassword->setOnSubmitted([this](const QString &) { m_confirm->lineEdit()->setFocus(Qt::OtherFocusReason); });
    layout->addWidget(m_newPassword);

    m_confirm = new PasswordField(QStringLiteral("确认密码"), QStringLiteral("再次输入新密码"), card());
    m_confirm->setFieldName(QStringLiteral("confirmPassword"));
    m_confirm->setValidator([this](const QString &text) {
        // The new password is read when validation runs, not when the dialog is built, so the
        // check compares against whatever is typed at that moment.
        return AuthValidators::newPasswordConfirmation(text, m_newPassword->text());
    });
    m_confirm->setOnToggleVisibility([this] {
        m_confirmVisible = !m_confirmVisible;
        m_confirm->setTextVisible(m_confirmVisible);
    });
    m_confirm->setOnSubmitted([this](const QString &) { submit(); });
    layout->addWidget(m_confirm);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("取消"), card());
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    AppTheme::applyCancelButtonStyle(m_cancel);
    buttons->addWidget(m_cancel);
    m_submit = AuthPageSupport::submitButton(kSubmitCaption, card());
    m_submit->setObjectName(QStringLiteral("submitButton"));
    m_submit->setFixedHeight(40);
    m_submit->setMinimumWidth(120);
    buttons->addWidget(m_submit);
    layout->addLayout(buttons);

    connect(m_cancel, &QPushButton::clicked, this, &OverlayDialog::dismiss);
    connect(m_submit, &QPushButton::clicked, this, &SetPasswordDialog::submit);

    // Listening is tied to this dialog as the context object. The first _render applies the
    // current bloc state, so a dialog opened while a request is in flight starts out busy.
    m_bloc.listen(this, [this](const AuthState &) { _onState(); });
    _render();
}

void SetPasswordDialog::submit()
{
    // A second submit while a request is loading is ignored.
    if (isState<AuthLoading>(m_bloc.state()))
        return;
    bool ok = m_captcha->field()->validate();
    // validate() is called before && ok, so every field runs its check and shows its own error,
    // even after an earlier field has failed.
    ok = m_newPassword->validate() && ok;
    ok = m_confirm->validate() && ok;
    if (!ok)
        return;
    // All four values are trimmed before they are sent, including the confirmation.
    m_bloc.add(AuthSetPasswordEvent{m_phone.trimmed(), m_captcha->controller()->text().trimmed(),
                                    m_newPassword->text().trimmed(), m_confirm->text().trimmed()});
}

void SetPasswordDialog::_render()
{
    const bool busy = isState<AuthLoading>(m_bloc.state());
    m_captcha->setLoading(busy);
    m_cancel->setEnabled(!busy);
    // Cancel is disabled while busy, so the dialog cannot be closed in the middle of a request.
    AuthPageSupport::setSubmitBusy(m_submit, kSubmitCaption, busy);
}

void SetPasswordDialog::_onState()
{
    // The render runs first, so the controls are re-enabled before the dialog closes or an error
    // dialog opens over it.
    _render();
    const AuthState &state = m_bloc.state();
    if (isState<AuthPasswordSetSuccess>(state)) {
        closeWith(true);
    } else if (const auto *failure = stateAs<AuthFailure>(state)) {
        // Failures with code 421 get no error dialog here; every other failure is shown over this
        // dialog.
        if (failure->failure.code() != 421)
            ErrorHandler::showErrorDialog(this, failure->failure);
    }
}
