/*
 * Builds the sign-in page. It has a password mode (phone or e-mail plus password) and a code mode
 * (phone plus SMS code), both driven by one shared AuthBloc. The page keeps only the mode flag and
 * a few pointers; _render derives every enabled, visible and busy state from that flag and from
 * whether the bloc is loading. User actions validate fields and add events to the bloc, and the
 * bloc listener re-renders and reacts to the outcome. On success it navigates to the dashboard, on
 * code 421 it opens SetPasswordDialog, and after a password has been set it shows a notice and
 * refills the form.
 */
#include "features/auth/presentation/pages/LoginPage.h"

#include "app/Navigator.h"
#include "core/error/ErrorHandler.h"
#include "core/utils/StorageUtils.h"
#include "features/auth/bloc/AuthBloc.h"
#include "features/auth/presentation/AuthPageSupport.h"
#include "features/auth/presentation/AuthStyle.h"
#include "features/auth/presentation/AuthValidators.h"
#include "features/auth/presentation/dialogs/SetPasswordDialog.h"
#include "features/auth/presentation/widgets/CaptchaWidget.h"
#include "features/auth/presentation/widgets/PasswordField.h"
#include "shared/views/AdaptiveDialog.h"
#include "shared/views/SegmentedSwitch.h"

#include <QCoreApplication>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kLoginCaption = QStringLiteral("登 录");

QPixmap weChatPixmap()
{
    // The image is looked up in assets/icons beside the executable. When the file is missing or
    // unreadable, the pixmap is null and a drawn green glyph of the same 40-pixel size is used
    // instead.
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("assets/icons/wechat.png"));
    QPixmap image(path);
    if (!image.isNull())
        return image.scaled(40, 40, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return AuthIcons::pixmap(AuthIcons::Glyph::WeChat, 40, QColor(0x07, 0xC1, 0x60));
}
} // namespace

LoginPage::LoginPage(AuthBloc *bloc, QWidget *parent)
    : QWidget(parent), m_bloc(AuthPageSupport::blocOr(bloc))
{
    setObjectName(QStringLiteral("loginPage"));

    // The card has no parent yet; frameCard reparents it into the page's scroll area.
    auto *card = new QWidget;
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(36, 36, 36, 32);
    column->setSpacing(14);

    // Heading.
    column->addWidget(AuthStyle::badge(card, int(AuthIcons::Glyph::TrendingUp)), 0, Qt::AlignHCenter);
    auto *product = new QLabel(QStringLiteral("Brindlow"), card);
    product->setObjectName(QStringLiteral("productLabel"));
    product->setStyleSheet(QStringLiteral("color: #1565C0; font-size: 15px; font-weight: 600;"));
    column->addWidget(product, 0, Qt::AlignHCenter);
    auto *heading = new QLabel(QStringLiteral("欢迎登录"), card);
    heading->setObjectName(QStringLiteral("headingLabel"));
    heading->setStyleSheet(QStringLiteral("color: #212121; font-size: 24px; font-weight: 700;"));
    column->addWidget(heading, 0, Qt::AlignHCenter);
    m_subtitle = new QLabel(QStringLiteral("请输入您的账号信息"), card);
    m_subtitle->setStyleSheet(QStringLiteral("color: #757575; font-size: 14px;"));
    column->addWidget(m_subtitle, 0, Qt::AlignHCenter);
    column->addSpacing(6);

    // Mode switch; inert while busy (see _render).
    m_modeSwitch = new SegmentedSwitch({QStringLiteral("密码登录"), QStringLiteral("验证码登录")}, card);
    m_modeSwitch->setObjectName(QStringLiteral("modeSwitch"));
    m_modeSwitch->part(0)->setObjectName(QStringLiteral("passwordModeButton"));
    m_modeSwitch->part(1)->setObjectName(QStringLiteral("codeModeButton"));
    column->addWidget(m_modeSwitch);
    // The switch reports index 0 for password mode and 1 for code mode. setCodeMode ignores an
    // index that matches the current mode, so _render setting the index back does not loop.
    connect(m_modeSwitch, &SegmentedSwitch::currentChanged, this, [this](int index) { setCodeMode(index == 1); });

    // Fields.
    m_account = new AuthTextField(QStringLiteral("手机号或邮箱"), QStringLiteral("请输入手机号或邮箱"),
                                  AuthIcons::Glyph::Phone, card);
    m_account->setFieldName(QStringLiteral("account"));
    m_account->lineEdit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    // The validator reads m_codeMode each time it runs, so one field checks phone-or-e-mail in
    // password mode and phone only in code mode.
    m_account->setValidator([this](const QString &text) {
        return m_codeMode ? AuthValidators::loginPhone(text) : AuthValidators::loginAccount(text);
    });
    column->addWidget(m_account);
    // In code mode Enter moves on to the code field, because submitting still needs the code; in
    // password mode Enter submits at once.
    connect(m_account->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        if (m_codeMode)
            m_captcha->controller()->setFocus(Qt::OtherFocusReason);
        else
            submit();
    });

    // The captcha is built on the account line edit with the purpose "login". Its request goes
    // through _requestCode, which refuses anything that is not a phone number.
    m_captcha = new CaptchaWidget(m_bloc, m_account->lineEdit(), QStringLiteral("login"), card);
    m_captcha->setValidator(AuthValidators::loginCode);
    m_captcha->setOnRequest([this] { _requestCode(); });
    column->addWidget(m_captcha);
    connect(m_captcha->controller(), &QLineEdit::returnPressed, this, &LoginPage::submit);

    m_password = new PasswordField(QStringLiteral("密码"), QStringLiteral("请输入密码"), card);
    m_password->setFieldName(QStringLiteral("password"));
    m_password->setValidator(AuthValidators::loginPassword);
    m_password->setOnToggleVisibility([this] {
        m_passwordVisible = !m_passwordVisible;
        m_password->setTextVisible(m_passwordVisible);
    });
    m_password->setOnSubmitted([this](const QString &) { submit(); });
    column->addWidget(m_password);

    column->addSpacing(4);
    m_loginButton = AuthPageSupport::submitButton(kLoginCaption, card);
    m_loginButton->setObjectName(QStringLiteral("loginButton"));
    connect(m_loginButton, &QPushButton::clicked, this, &LoginPage::submit);
    column->addWidget(m_loginButton);

    // Registration link.
    auto *registerRow = new QHBoxLayout;
    registerRow->addStretch(1);
    auto *noAccount = new QLabel(QStringLiteral("还没有账号？"), card);
    noAccount->setStyleSheet(QStringLiteral("color: #757575; font-size: 14px;"));
    registerRow->addWidget(noAccount);
    m_registerLink = new QPushButton(QStringLiteral("立即注册"), card);
    m_registerLink->setObjectName(QStringLiteral("registerLink"));
    m_registerLink->setCursor(Qt::PointingHandCursor);
    m_registerLink->setStyleSheet(AuthStyle::linkStyle());
    registerRow->addWidget(m_registerLink);
    registerRow->addStretch(1);
    column->addLayout(registerRow);
    // With no Navigator the link does nothing; otherwise the registration page is pushed.
    connect(m_registerLink, &QPushButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::of(this))
            navigator->push(QStringLiteral("/auth/register"));
    });

    // Other ways to sign in.
    auto *dividerRow = new QHBoxLayout;
    auto line = [card] {
        auto *rule = new QFrame(card);
        rule->setFrameShape(QFrame::HLine);
        rule->setStyleSheet(QStringLiteral("color: #E0E0E0;"));
        return rule;
    };
    dividerRow->addWidget(line(), 1);
    auto *other = new QLabel(QStringLiteral("其他登录方式"), card);
    other->setStyleSheet(QStringLiteral("color: #9E9E9E; font-size: 12px;"));
    dividerRow->addWidget(other);
    dividerRow->addWidget(line(), 1);
    column->addLayout(dividerRow);

    m_wechatButton = new QPushButton(card);
    m_wechatButton->setObjectName(QStringLiteral("wechatButton"));
    m_wechatButton->setIcon(QIcon(weChatPixmap()));
    m_wechatButton->setIconSize(QSize(40, 40));
    m_wechatButton->setFixedSize(52, 52);
    m_wechatButton->setCursor(Qt::PointingHandCursor);
    m_wechatButton->setToolTip(QStringLiteral("微信登录"));
    m_wechatButton->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    column->addWidget(m_wechatButton, 0, Qt::AlignHCenter);
    connect(m_wechatButton, &QPushButton::clicked, this, [this] {
        // The button only opens an error dialog saying that this sign-in method is not connected
        // yet, and clicks while a request is loading are ignored.
        if (!_busy())
            ErrorHandler::showErrorDialog(this, BusinessFailure(QStringLiteral("微信登录功能待对接")));
    });

    // Called after every widget has been added to the card, and after the page's object name is
    // set, which the frame's background selector needs.
    AuthStyle::frameCard(this, card, 460);

    // An empty stored account is treated the same as none.
    try {
        const std::optional<QString> last = StorageUtils::getLastAccount();
        if (last && !last->isEmpty())
            m_account->setText(*last);
    } catch (...) {
        // A store that cannot be read leaves the field empty; the user types the account.
    }

    // The first _render applies the bloc's current state, so a page created during a request
    // starts out busy.
    m_bloc.listen(this, [this](const AuthState &) { _onState(); });
    _render();
}

LoginPage::~LoginPage()
{
    // The countdown lives in the bloc, which can outlive this page, so it is stopped here.
    m_bloc.cancelCaptchaCountdown();
}

SetPasswordDialog *LoginPage::setPasswordDialog() const
{
    // The QPointer turns null once the dialog object is destroyed, so this returns nullptr after
    // the dialog is gone.
    return m_setPasswordDialog.data();
}

bool LoginPage::_busy() const
{
    return isState<AuthLoading>(m_bloc.state());
}

void LoginPage::setCodeMode(bool codeMode)
{
    if (codeMode == m_codeMode)
        return;
    m_codeMode = codeMode;
    // Only the field the new mode hides is cleared: entering code mode clears the password, and
    // leaving it clears the code. The account text is kept in both directions.
    if (m_codeMode)
        m_password->lineEdit()->clear();
    else
        m_captcha->controller()->clear();
    m_account->clearError();
    m_captcha->field()->clearError();
    m_password->clearError();
    _render();
}

void LoginPage::_render()
{
    const bool busy = _busy();
    // The switch is set from m_codeMode so that it follows mode changes made in code, such as
    // those from the password-set notice.
    m_modeSwitch->setCurrentIndex(m_codeMode ? 1 : 0);
    m_modeSwitch->setInert(busy);
    m_account->setLabel(m_codeMode ? QStringLiteral("手机号") : QStringLiteral("手机号或邮箱"));
    m_account->setHint(m_codeMode ? QStringLiteral("请输入11位手机号") : QStringLiteral("请输入手机号或邮箱"));
    m_account->lineEdit()->setEnabled(!busy);
    m_captcha->setVisible(m_codeMode);
    m_captcha->setLoading(busy);
    m_password->setVisible(!m_codeMode);
    m_password->setFieldEnabled(!busy);
    // The label and hint of the account field also follow the mode, so the same field reads
    // "phone" in code mode.
    AuthPageSupport::setSubmitBusy(m_loginButton, kLoginCaption, busy);
    m_registerLink->setEnabled(!busy);
}

void LoginPage::submit()
{
    if (_busy())
        return;
    // Each validate() runs before && ok, so every field on show displays its error in one pass.
    bool ok = m_account->validate();
    if (m_codeMode)
        ok = m_captcha->field()->validate() && ok;
    else
        ok = m_password->validate() && ok;
    if (!ok)
        return;

    const QString account = m_account->text().trimmed();
    if (m_codeMode) {
        // Code mode sends the trimmed phone and code as a fast-login event.
        m_bloc.add(AuthFastLoginEvent{account, m_captcha->controller()->text().trimmed()});
        return;
    }
    const QString password = m_password->text().trimmed();
    // Password mode sends the account with the trimmed password, or with no password if trimming
    // leaves it empty.
    m_bloc.add(AuthLoginWithPhoneEvent{account, password.isEmpty() ? std::nullopt : std::optional<QString>(password)});
}

void LoginPage::_requestCode()
{
    const QString phone = m_account->text().trimmed();
    // Only a valid phone number requests a code: an e-mail address or "12345" gets an error
    // dialog, and no event is sent.
    if (AuthValidators::isPhone(phone)) {
        m_bloc.add(AuthSendCaptchaEvent{phone, QStringLiteral("login")});
        return;
    }
    ErrorHandler::showErrorDialog(this, BusinessFailure(QStringLiteral("请输入正确的手机号")));
}

void LoginPage::_onState()
{
    // Every page re-renders its busy state. Only the page on top of its navigator, or one with no
    // navigator, reacts to outcomes, so a covered page does not navigate or open dialogs.
    _render();
    if (!AuthPageSupport::isTopPage(this))
        return;
    const AuthState &state = m_bloc.state();
    if (isState<AuthLoginSuccess>(state)) {
        if (Navigator *navigator = Navigator::of(this))
            navigator->replacePage(this, QStringLiteral("/dashboard"));
    } else if (isState<AuthPasswordSetSuccess>(state)) {
        _showPasswordSetNotice();
    } else if (const auto *failure = stateAs<AuthFailure>(state)) {
        // Code 421 opens the set-password dialog for the account as currently typed; every other
        // failure is shown as an error dialog.
        if (failure->failure.code() == 421)
            _openSetPasswordDialog(m_account->text().trimmed());
        else
            ErrorHandler::showErrorDialog(this, failure->failure);
    }
}

void LoginPage::_openSetPasswordDialog(const QString &phone)
{
    // The phone is kept so the success notice can refill it, even if the account field has changed
    // in the meantime.
    m_setPasswordPhone = phone;
    m_setPasswordDialog = new SetPasswordDialog(m_bloc, phone, this);
    m_setPasswordDialog->openModal();
}

void LoginPage::_showPasswordSetNotice()
{
    // The new password works at once: the page is back in password mode with the phone filled in, ready for it.
    const QString phone = m_setPasswordPhone.isEmpty() ? m_account->text().trimmed() : m_setPasswordPhone;
    // The close callback runs after the notice closes. By then the page may have been destroyed,
    // so it checks a QPointer rather than a raw this.
    QPointer<LoginPage> self(this);
    AdaptiveDialog::show(this, QStringLiteral("密码设置成功"),
                         AdaptiveDialog::textContent(QStringLiteral("初始密码已设置，请使用手机号+密码登录")),
                         {AdaptiveDialogAction{QStringLiteral("确定"), [](OverlayDialog &d) { d.dismiss(); }}},
                         [self, phone](std::optional<QVariant>) {
                             if (!self)
                                 return;
                             // The page switches to password mode before the phone is set, because
                             // the switch from code mode keeps the account but clears the code,
                             // and then focus moves to the password.
                             self->setCodeMode(false);
                             if (!phone.isEmpty())
                                 self->m_account->setText(phone);
                             self->m_password->lineEdit()->setFocus(Qt::OtherFocusReason);
                         });
}
