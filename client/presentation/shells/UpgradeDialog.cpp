/*
 * Builds a modal overlay card with a bold title, a wrapped message and two right-aligned buttons,
 * then opens it and returns the dialog to the caller. The later button dismisses the dialog. The
 * upgrade button closes it with true and then opens the configured web site if the platform can
 * launch it. Clicks outside are turned off, so only the two buttons end the dialog.
 */
#include "presentation/shells/UpgradeDialog.h"

#include "core/config/AppTheme.h"
#include "core/config/BuildSettings.h"
#include "core/utils/PlatformUtils.h"
#include "shared/views/OverlayDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

OverlayDialog *UpgradeDialog::open(QWidget *context)
{
    auto *dialog = new OverlayDialog(context);
    dialog->setObjectName(QStringLiteral("upgradeDialog"));
    dialog->setWindowTitle(QStringLiteral("发现新版本"));
    dialog->setDismissOnOutsideClick(false);

    auto *title = new QLabel(QStringLiteral("发现新版本"), dialog->card());
    title->setObjectName(QStringLiteral("titleLabel"));
    QFont bold = AppTheme::font(AppTheme::TextStyle::Title);
    bold.setBold(true);
    title->setFont(bold);
    dialog->cardLayout()->addWidget(title);

    auto *text = new QLabel(QStringLiteral("当前版本过低，建议升级到最新版本以获得更好的体验。"), dialog->card());
    text->setObjectName(QStringLiteral("messageLabel"));
    text->setWordWrap(true);
    AppTheme::applyTextStyle(text, AppTheme::TextStyle::Body);
    dialog->cardLayout()->addWidget(text);

    // The leading stretch pushes both buttons to the right edge of the card.
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    auto *later = new QPushButton(QStringLiteral("暂不升级"), dialog->card());
    later->setObjectName(QStringLiteral("laterButton"));
    AppTheme::applyCancelButtonStyle(later);
    row->addWidget(later);
    auto *upgrade = new QPushButton(QStringLiteral("升级版本"), dialog->card());
    upgrade->setObjectName(QStringLiteral("upgradeButton"));
    AppTheme::applyPrimaryButtonStyle(upgrade);
    row->addWidget(upgrade);
    dialog->cardLayout()->addLayout(row);

    QObject::connect(later, &QPushButton::clicked, dialog, &OverlayDialog::dismiss);
    // The dialog is closed before the URL is checked, so it ends even when the site cannot be
    // launched.
    QObject::connect(upgrade, &QPushButton::clicked, dialog, [dialog] {
        dialog->closeWith(true);
        const QUrl site = BuildSettings::websiteUrl();
        if (PlatformUtils::canLaunchUrl(site))
            PlatformUtils::launchUrl(site);
    });
    dialog->openModal();
    return dialog;
}
