/*
 * Lays out the code field with the request button beside it and keeps the button in step with
 * AuthBloc's state. Every state the bloc emits, and every setLoading() call, runs refresh(), which
 * reads only the current state. Pressing the button runs either the page's own action or a phone
 * check followed by a code-request event.
 */
#include "features/auth/presentation/widgets/CaptchaWidget.h"

#include "features/auth/bloc/AuthBloc.h"
#include "features/auth/presentation/AuthStyle.h"
#include "features/auth/presentation/AuthValidators.h"
#include "shared/views/AdaptiveDialog.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QLineEdit>
#include <QPushButton>

CaptchaWidget::CaptchaWidget(AuthBloc &bloc, QLineEdit *phoneController, QString type, QWidget *parent)
    : QWidget(parent), m_bloc(bloc), m_phone(phoneController), m_type(std::move(type))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);

    m_field = new AuthTextField(QStringLiteral("验证码"), QStringLiteral("请输入6位验证码"), AuthIcons::Glyph::Sms, this);
    m_field->setFieldName(QStringLiteral("code"));
    m_field->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
    row->addWidget(m_field, 1);

    m_button = new QPushButton(QStringLiteral("获取验证码"), this);
    m_button->setObjectName(QStringLiteral("captchaButton"));
    m_button->setFixedHeight(50);
    m_button->setMinimumWidth(112);
    m_button->setCursor(Qt::PointingHandCursor);
    m_button->setStyleSheet(AuthStyle::filledButtonStyle(10));
    // Level with the line edit, not with its caption.
    auto *buttonColumn = new QVBoxLayout;
    buttonColumn->setContentsMargins(0, 0, 0, 0);
    // Top spacing equal to the caption height plus its gap puts the button level with the line
    // edit.
    buttonColumn->addSpacing(m_field->labelHeight());
    buttonColumn->addWidget(m_button);
    buttonColumn->addStretch(1);
    row->addLayout(buttonColumn);
    connect(m_button, &QPushButton::clicked, this, &CaptchaWidget::_request);

    m_bloc.listen(this, [this](const AuthState &) { refresh(); });
    // Also run once here, so a countdown already in progress shows before the next state change.
    refresh();
}

void CaptchaWidget::setLoading(bool loading)
{
    m_loading = loading;
    refresh();
}

void CaptchaWidget::refresh()
{
    const auto *sent = stateAs<AuthCaptchaSent>(m_bloc.state());
    // For example, an AuthCaptchaSent state with remaining 42 gives "重发(42)" and a disabled
    // button; any other state brings back the first caption.
    m_button->setText(sent ? QStringLiteral("重发(%1)").arg(sent->remaining) : QStringLiteral("获取验证码"));
    m_button->setEnabled(!m_loading && !sent);
    m_field->lineEdit()->setEnabled(!m_loading);
}

void CaptchaWidget::_request()
{
    // An action set by the page replaces the default path entirely, including the phone check.
    if (m_onRequest) {
        m_onRequest();
        return;
    }
    // A phone edit that no longer exists reads as empty, which fails the check and leads to the
    // dialog.
    const QString phone = m_phone ? m_phone->text().trimmed() : QString();
    if (AuthValidators::isPhone(phone)) {
        m_bloc.add(AuthCheckAndSendCaptchaEvent{phone, m_type});
        return;
    }
    // The dialog's only action dismisses it, and no event is sent.
    AdaptiveDialog::show(this, QStringLiteral("提示"), AdaptiveDialog::textContent(QStringLiteral("请输入正确的11位手机号")),
                         {AdaptiveDialogAction{QStringLiteral("确定"), [](OverlayDialog &d) { d.dismiss(); }}});
}
