// The two presentations of a Failure that need widgets; the rest of ErrorHandler lives in the core library.
#include "core/config/AppTheme.h"
#include "core/error/ErrorHandler.h"
#include "shared/views/Icons.h"
#include "shared/views/OverlayDialog.h"
#include "shared/views/PlatformButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// The dialog is created with context as parent and every widget is parented to its card, so
// nothing here is deleted by hand. The title row sets a 22 px error icon beside a title in the
// error colour; the message gets a fixed prefix, word wrap and mouse selection so it can be
// copied; OK is the default button and only dismisses.
void ErrorHandler::showErrorDialog(QWidget *context, const Failure &failure)
{
    auto *dialog = new OverlayDialog(context);
    dialog->setObjectName(QStringLiteral("errorDialog"));
    dialog->setWindowTitle(QStringLiteral("操作失败"));
    dialog->setDismissOnOutsideClick(true);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    auto *icon = new QLabel(dialog->card());
    icon->setObjectName(QStringLiteral("errorIcon"));
    icon->setPixmap(Icons::error(22, AppTheme::errorColor()));
    titleRow->addWidget(icon);
    auto *title = new QLabel(QStringLiteral("操作失败"), dialog->card());
    title->setObjectName(QStringLiteral("titleLabel"));
    title->setFont(AppTheme::font(AppTheme::TextStyle::Title));
    title->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::errorColor().name()));
    titleRow->addWidget(title, 1);
    dialog->cardLayout()->addLayout(titleRow);

    auto *message = new QLabel(QStringLiteral("提示：") + failure.message(), dialog->card());
    message->setObjectName(QStringLiteral("messageLabel"));
    message->setWordWrap(true);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    AppTheme::applyTextStyle(message, AppTheme::TextStyle::Body);
    dialog->cardLayout()->addWidget(message);

    auto *ok = new QPushButton(QStringLiteral("确定"), dialog->card());
    ok->setObjectName(QStringLiteral("okButton"));
    AppTheme::applyPrimaryButtonStyle(ok);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, dialog, &OverlayDialog::dismiss);
    dialog->cardLayout()->addWidget(ok, 0, Qt::AlignRight);

    // Opened last, once the card holds all its widgets.
    dialog->openModal();
}

// With no parent the caller owns the returned widget. The equal stretches above and below keep the
// message and the button centred vertically.
QWidget *ErrorHandler::buildErrorView(const Failure &failure, std::function<void()> retry, QWidget *parent)
{
    auto *view = new QWidget(parent);
    view->setObjectName(QStringLiteral("errorView"));
    auto *layout = new QVBoxLayout(view);
    layout->addStretch(1);
    auto *message = new QLabel(failure.message(), view);
    message->setObjectName(QStringLiteral("messageLabel"));
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    AppTheme::applyTextStyle(message, AppTheme::TextStyle::BodyLarge);
    layout->addWidget(message);
    layout->addSpacing(16);
    // An empty retry function is replaced by a no-op, so a click never invokes an empty
    // std::function.
    auto *button = new PlatformButton(
        QStringLiteral("重试"), retry ? std::move(retry) : [] {}, false, ButtonSize::medium, view);
    button->setObjectName(QStringLiteral("retryButton"));
    layout->addWidget(button, 0, Qt::AlignCenter);
    layout->addStretch(1);
    return view;
}
