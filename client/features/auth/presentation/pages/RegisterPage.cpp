/*
 * Builds the registration page, with a phone mode (phone, SMS code, password) and an e-mail mode
 * (e-mail, password), sharing one AuthBloc. The mode flag and the bloc's loading state determine
 * everything _render shows. submit validates the fields of the current mode and adds a phone or
 * e-mail registration event. The bloc listener re-renders, and on the top page it handles success,
 * already-registered, code-403 and other failures with dialogs. Going back to sign-in replaces
 * this page with "/auth/login", and this is ignored while a request is in flight.
 */
#include "features/auth/presentation/pages/RegisterPage.h"

#include "app/Navigator.h"
#include "core/error/ErrorHandler.h"
#include "core/utils/PlatformUtils.h"
#include "features/auth/bloc/AuthBloc.h"
#include "features/auth/presentation/AuthPageSupport.h"
#include "features/auth/presentation/AuthStyle.h"
#include "features/auth/presentation/AuthValidators.h"
#include "features/auth/presentation/widgets/CaptchaWidget.h"
#include "features/auth/presentation/widgets/PasswordField.h"
#include "shared/views/AdaptiveDialog.h"
#include "shared/views/SegmentedSwitch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kRegisterCaption = QStringLiteral("注 册");

// This stylesheet is applied only to the first action button of the success dialog, found there by
// object name.
QString blueButtonStyle()
{
    return QStringLiteral("QPushButton { background: #1565C0; color: white; border: none; padding: 8px 16px;"
                          " font-size: 14px; }");
}
} // namespace

RegisterPage::RegisterPage(AuthBloc *bloc, QWidget *parent)
    : QWidget(parent), m_bloc(AuthPageSupport::blocOr(bloc))
{
    setObjectName(QStringLiteral("registerPage"));

    // The card is created without a parent; frameCard reparents it at the end of construction.
    auto *card = new QWidget;
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(36, 28, 36, 32);
    column->setSpacing(14);

    // Back row.
    auto *backRow = new QHBoxLayout;
    m_backButton = new QPushButton(card);
    m_backButton->setObjectName(QStringLiteral("backButton"));
    m_backButton->setIcon(AuthIcons::icon(AuthIcons::Glyph::ArrowBack, 18, QColor(0x42, 0x42, 0x42)));
    m_backButton->setFixedSize(36, 36);
    m_backButton->setCursor(Qt::PointingHandCursor);
    m_backButton->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid #E0E0E0; border-radius: 10px;"
                                               " background: white; } QPushButton:disabled { background: #F5F5F5; }"));
    backRow->addWidget(m_backButton);
    auto *backText = new QLabel(QStringLiteral("返回登录"), card);
    backText->setStyleSheet(QStringLiteral("color: #757575; font-size: 14px;"));
    backRow->addWidget(backText);
    backRow->addStretch(1);
    column->addLayout(backRow);
    // The back button and the "立即登录" link both go through _backToLogin, so both are ignored while
    // busy.
    connect(m_backButton, &QPushButton::clicked, this, &RegisterPage::_backToLogin);

    // Heading.
    column->addWidget(AuthStyle::badge(card, int(AuthIcons::Glyph::PersonAdd)), 0, Qt::AlignHCenter);
    auto *heading = new QLabel(QStringLiteral("创建账户"), card);
    heading->setObjectName(QStringLiteral("headingLabel"));
    heading->setStyleSheet(QStringLiteral("color: #212121; font-size: 22px; font-weight: 700;"));
    column->addWidget(heading, 0, Qt::AlignHCenter);
    // The subtitle has no text until _render, which picks it by mode.
    m_subtitle = new QLabel(card);
    m_subtitle->setObjectName(QStringLiteral("subtitleLabel"));
    m_subtitle->setStyleSheet(QStringLiteral("color: #757575; font-size: 14px;"));
    column->addWidget(m_subtitle, 0, Qt::AlignHCenter);

    // Mode switch; inert while busy (see _render).
    m_modeSwitch = new SegmentedSwitch({QStringLiteral("手机注册"), QStringLiteral("邮箱注册")}, card);
    m_modeSwitch->setObjectName(QStringLiteral("modeSwitch"));
    m_modeSwitch->part(0)->setObjectName(QStringLiteral("phoneModeButton"));
    m_modeSwitch->part(1)->setObjectName(QStringLiteral("emailModeButton"));
    column->addWidget(m_modeSwitch);
    // Index 1 is e-mail mode. setEmailMode ignores the current mode, so _render resetting the
    // index causes no loop.
    connect(m_modeSwitch, &SegmentedSwitch::currentChanged, this, [this](int index) { setEmailMode(index == 1); });

    // Fields.
    m_phone = new AuthTextField(QStringLiteral("手机号"), QStringLiteral("请输入11位手机号"), AuthIcons::Glyph::Phone, card);
    m_phone->setFieldName(QStringLiteral("phone"));
    m_phone->lineEdit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    m_phone->setValidator(AuthValidators::registerPhone);
    column->addWidget(m_phone);

    m_email = new AuthTextField(QStringLiteral("邮箱"), QStringLiteral("请输入常用邮箱地址"), AuthIcons::Glyph::Mail, card);
    m_email->setFieldName(QStringLiteral("email"));
    m_email->lineEdit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    m_email->setValidator(AuthValidators::registerEmail);
    column->addWidget(m_email);

    // The captcha is built on the phone line edit with the purpose "register". It is shown and
    // validated only in phone mode.
    m_captcha = new CaptchaWidget(m_bloc, m_phone->lineEdit(), QStringLiteral("register"), card);
    m_captcha->setValidator(AuthValidators::registerCode);
    column->addWidget(m_captcha);

    m_password = new PasswordField(QStringLiteral("设置密码"), QStringLiteral("6-20位，含字母+数字，可含特殊字符"), card);
    m_password->setFieldName(QStringLiteral("password"));
    m_password->setValidator(AuthValidators::registerPassword);
    m_password->setOnToggleVisibility([this] {
        m_passwordVisible = !m_passwordVisible;
        m_password->setTextVisible(m_passwordVisible);
    });
    column->addWidget(m_password);

    m_confirm = new PasswordField(QStringLiteral("确认密码"), QStringLiteral("再次输入密码"), card);
    m_confirm->setFieldName(QStringLiteral("confirmPassword"));
    m_confirm->setValidator(
        [this](const QString &text) { return AuthValidators::registerConfirmation(text, m_password->text()); });
    m_confirm->setOnToggleVisibility([this] {
        m_confirmVisible = !m_confirmVisible;
        m_confirm->setTextVisible(m_confirmVisible);
    });
    column->addWidget(m_confirm);

    // The user name has no validator. It is sent only when it is non-empty after trimming.
    m_userName = new AuthTextField(QStringLiteral("用户名（可选）"), QStringLiteral("设置后将显示在个人中心"),
                                   AuthIcons::Glyph::Person, card);
    m_userName->setFieldName(QStringLiteral("userName"));
    column->addWidget(m_userName);

    // Enter and Tab walk the same chain: phone (or e-mail) -> code (phone mode) -> password -> confirmation -> name.
    QLineEdit *code = m_captcha->controller();
    QLineEdit *password = m_password->lineEdit();
    QLineEdit *confirm = m_confirm->lineEdit();
    QLineEdit *name = m_userName->lineEdit();
    // The focus nodes are registered from the end of the chain backwards, each one naming the next
    // node, beginning with the name field, which has no successor.
    PlatformUtils::getWindowsFocusNode(name);
    PlatformUtils::getWindowsFocusNode(confirm, name);
    PlatformUtils::getWindowsFocusNode(password, confirm);
    PlatformUtils::getWindowsFocusNode(code, password);
    // In e-mail mode the code field is hidden, so the e-mail field leads straight to the password,
    // both here and on Enter.
    PlatformUtils::getWindowsFocusNode(m_email->lineEdit(), password);
    PlatformUtils::getWindowsFocusNode(m_phone->lineEdit(), code);
    connect(m_phone->lineEdit(), &QLineEdit::returnPressed, this, [code] { code->setFocus(Qt::OtherFocusReason); });
    connect(m_email->lineEdit(), &QLineEdit::returnPressed, this,
            [password] { password->setFocus(Qt::OtherFocusReason); });
    connect(code, &QLineEdit::returnPressed, this, [password] { password->setFocus(Qt::OtherFocusReason); });
    m_password->setOnSubmitted([confirm](const QString &) { confirm->setFocus(Qt::OtherFocusReason); });
    m_confirm->setOnSubmitted([name](const QString &) { name->setFocus(Qt::OtherFocusReason); });
    // Enter in the last field, the name, submits the form.
    connect(name, &QLineEdit::returnPressed, this, &RegisterPage::submit);

    column->addSpacing(4);
    m_registerButton = AuthPageSupport::submitButton(kRegisterCaption, card);
    m_registerButton->setObjectName(QStringLiteral("registerButton"));
    connect(m_registerButton, &QPushButton::clicked, this, &RegisterPage::submit);
    column->addWidget(m_registerButton);

    auto *loginRow = new QHBoxLayout;
    loginRow->addStretch(1);
    auto *haveAccount = new QLabel(QStringLiteral("已有账号？"), card);
    haveAccount->setStyleSheet(QStringLiteral("color: #757575; font-size: 14px;"));
    loginRow->addWidget(haveAccount);
    m_loginLink = new QPushButton(QStringLiteral("立即登录"), card);
    m_loginLink->setObjectName(QStringLiteral("loginLink"));
    m_loginLink->setCursor(Qt::PointingHandCursor);
    m_loginLink->setStyleSheet(AuthStyle::linkStyle());
    loginRow->addWidget(m_loginLink);
    loginRow->addStretch(1);
    column->addLayout(loginRow);
    connect(m_loginLink, &QPushButton::clicked, this, &RegisterPage::_backToLogin);

    // Called once every widget is in the card and the page's object name is set, which the
    // background selector uses.
    AuthStyle::frameCard(this, card, 500);

    // The first _render applies the bloc's current state immediately, including the busy look.
    m_bloc.listen(this, [this](const AuthState &) { _onState(); });
    _render();
}

RegisterPage::~RegisterPage()
{
    // The code countdown lives in the bloc, which may outlive this page, so it is stopped on
    // destruction.
    m_bloc.cancelCaptchaCountdown();
}

bool RegisterPage::_busy() const
{
    return isState<AuthLoading>(m_bloc.state());
}

void RegisterPage::setEmailMode(bool emailMode)
{
    if (emailMode == m_emailMode)
        return;
    m_emailMode = emailMode;
    // Switching to e-mail clears both the phone and the code; switching back clears only the
    // e-mail. Passwords and the user name are kept.
    if (m_emailMode) {
        m_phone->lineEdit()->clear();
        m_captcha->controller()->clear();
    } else {
        m_email->lineEdit()->clear();
    }
    // The two password fields are cast so that the list has a single element type, AuthTextField
    // *. The user name has no validator, so it is not in the list.
    for (AuthTextField *field : {m_phone, m_email, m_captcha->field(), static_cast<AuthTextField *>(m_password),
                                 static_cast<AuthTextField *>(m_confirm)})
        field->clearError();
    _render();
}

void RegisterPage::_render()
{
    const bool busy = _busy();
    m_modeSwitch->setCurrentIndex(m_emailMode ? 1 : 0);
    m_modeSwitch->setInert(busy);
    m_subtitle->setText(m_emailMode ? QStringLiteral("填写邮箱和密码完成注册") : QStringLiteral("填写手机号完成注册"));
    // Phone and code are shown together in phone mode, and the e-mail field replaces them in
    // e-mail mode.
    m_phone->setVisible(!m_emailMode);
    m_captcha->setVisible(!m_emailMode);
    m_email->setVisible(m_emailMode);
    m_backButton->setEnabled(!busy);
    m_phone->lineEdit()->setEnabled(!busy);
    m_email->lineEdit()->setEnabled(!busy);
    m_captcha->setLoading(busy);
    m_password->setFieldEnabled(!busy);
    m_confirm->setFieldEnabled(!busy);
    m_userName->lineEdit()->setEnabled(!busy);
    // Every input and both ways back are disabled while busy, so the form cannot change during a
    // request.
    AuthPageSupport::setSubmitBusy(m_registerButton, kRegisterCaption, busy);
    m_loginLink->setEnabled(!busy);
}

void RegisterPage::submit()
{
    if (_busy())
        return;
    bool ok = true;
    // Only the fields visible in the current mode are validated. Each validate() runs before &&
    // ok, so all visible errors show in one pass.
    if (m_emailMode) {
        ok = m_email->validate() && ok;
    } else {
        ok = m_phone->validate() && ok;
        ok = m_captcha->field()->validate() && ok;
    }
    ok = m_password->validate() && ok;
    ok = m_confirm->validate() && ok;
    if (!ok)
        return;

    const QString password = m_password->text().trimmed();
    const QString confirmation = m_confirm->text().trimmed();
    const QString name = m_userName->text().trimmed();
    // Both values are compared after trimming, so spaces around either one do not count as a
    // mismatch.
    if (password != confirmation) {
        ErrorHandler::showErrorDialog(this, BusinessFailure(QStringLiteral("两次输入的密码不一致")));
        return;
    }
    // A blank or whitespace-only name is sent as no name.
    const std::optional<QString> userName = name.isEmpty() ? std::nullopt : std::optional<QString>(name);
    if (m_emailMode) {
        // E-mail registration sends the trimmed e-mail with both passwords and the optional name.
        // Phone registration also sends the trimmed code.
        m_bloc.add(AuthRegisterByEmailEvent{m_email->text().trimmed(), password, confirmation, userName});
    } else {
        m_bloc.add(AuthRegisterWithPhoneEvent{m_phone->text().trimmed(), m_captcha->controller()->text().trimmed(),
                                              password, confirmation, userName});
    }
}

void RegisterPage::_backToLogin()
{
    if (_busy())
        return;
    // With no Navigator nothing happens; otherwise this page is replaced, so it does not stay on
    // the stack beneath the sign-in page.
    if (Navigator *navigator = Navigator::of(this))
        navigator->replacePage(this, QStringLiteral("/auth/login"));
}

void RegisterPage::_onState()
{
    // Every copy of the page re-renders its busy state, but only the page on top of its navigator,
    // or one with no navigator, opens dialogs.
    _render();
    if (!AuthPageSupport::isTopPage(this))
        return;
    const AuthState &state = m_bloc.state();
    if (isState<AuthRegisterSuccess>(state)) {
        // The action runs when the user presses it, possibly after the page is gone, so it
        // captures a QPointer and navigates only if the page still exists.
        QPointer<RegisterPage> self(this);
        OverlayDialog *dialog = AdaptiveDialog::show(this, QStringLiteral("注册成功"),
                             AdaptiveDialog::textContent(QStringLiteral("账户注册成功，即将进入系统")),
                             {AdaptiveDialogAction{QStringLiteral("确认进入系统"), [self](OverlayDialog &dialog) {
                                 dialog.dismiss();
                                 if (self) {
                                     if (Navigator *navigator = Navigator::of(self))
                                         navigator->replacePage(self, QStringLiteral("/dashboard"));
                                 }
                             }}});
        dialog->setObjectName(QStringLiteral("registerSuccessDialog"));
        // The first action is looked up by the object name actionButton0. If no such child is
        // found, the dialog keeps its default button style.
        if (auto *enter = dialog->findChild<QPushButton *>(QStringLiteral("actionButton0")))
            enter->setStyleSheet(blueButtonStyle());
    } else if (const auto *registered = stateAs<AuthUserAlreadyRegistered>(state)) {
        // This message uses the phone carried by the state, not the field text.
        _showAlreadyRegistered(QStringLiteral("手机号 ") + registered->phone + QStringLiteral(" 已完成注册，请直接登录。"));
    } else if (const auto *failure = stateAs<AuthFailure>(state)) {
        // Failures are matched by message text: any message containing "已注册" leads to the
        // already-registered dialog, and that check comes before the code-403 check.
        if (failure->failure.message().contains(QStringLiteral("已注册"))) {
            // The account named in the message is taken from the field of the current mode,
            // trimmed.
            const QString account = (m_emailMode ? m_email->text() : m_phone->text()).trimmed();
            _showAlreadyRegistered(account + QStringLiteral(" 之前已完成注册，请直接登录。"));
        } else if (failure->failure.code() == 403) {
            // Code 403 is replaced with a fixed message saying the code is invalid or expired, and
            // the code 403 is kept in the new failure.
            ErrorHandler::showErrorDialog(this,
                                          BusinessFailure(QStringLiteral("注册失败：验证码无效或已过期，请重新获取"), 403));
        } else {
            ErrorHandler::showErrorDialog(this, failure->failure);
        }
    }
}

void RegisterPage::_showAlreadyRegistered(const QString &text)
{
    QPointer<RegisterPage> self(this);
    // "去登录" dismisses the dialog and then replaces this page with sign-in, if the page still
    // exists; "取消" only dismisses it and leaves the form as it is.
    OverlayDialog *dialog = AdaptiveDialog::show(this, QStringLiteral("账号已存在"), AdaptiveDialog::textContent(text),
                         {AdaptiveDialogAction{QStringLiteral("去登录"),
                                               [self](OverlayDialog &dialog) {
                                                   dialog.dismiss();
                                                   if (self) {
                                                       if (Navigator *navigator = Navigator::of(self))
                                                           navigator->replacePage(self, QStringLiteral("/auth/login"));
                                                   }
                                               }},
                          AdaptiveDialogAction{QStringLiteral("取消"), [](OverlayDialog &dialog) { dialog.dismiss(); }}});
    // The object name is set after show returns, so the dialog can be found by it later.
    dialog->setObjectName(QStringLiteral("alreadyRegisteredDialog"));
}
