/*
 * A page with a title-style heading and a wrapped, selectable body-style detail, centred
 * vertically between equal stretches. Two factories build it for a route that has no page yet and
 * for a page that failed, each with its own object name. The error version also fills its
 * background with a grey palette colour. heading() and detail() read the labels back by their
 * object names.
 */
#include "shared/views/PlaceholderPage.h"

#include "core/config/AppTheme.h"

#include <QLabel>
#include <QVBoxLayout>

PlaceholderPage::PlaceholderPage(const QString &heading, const QString &detail, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->addStretch(1);
    auto *headingLabel = new QLabel(heading, this);
    headingLabel->setObjectName(QStringLiteral("headingLabel"));
    headingLabel->setAlignment(Qt::AlignCenter);
    AppTheme::applyTextStyle(headingLabel, AppTheme::TextStyle::Title);
    layout->addWidget(headingLabel);
    auto *detailLabel = new QLabel(detail, this);
    detailLabel->setObjectName(QStringLiteral("detailLabel"));
    detailLabel->setAlignment(Qt::AlignCenter);
    detailLabel->setWordWrap(true);
    // The mouse can select the detail text, for example to copy an error message.
    detailLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    AppTheme::applyTextStyle(detailLabel, AppTheme::TextStyle::Body);
    layout->addWidget(detailLabel);
    layout->addStretch(1);
}

PlaceholderPage *PlaceholderPage::forRoute(const QString &route, const QString &pageName)
{
    // The route is inserted into the detail text through the %1 placeholder.
    auto *page = new PlaceholderPage(pageName, QStringLiteral("页面 %1 尚未开放").arg(route));
    page->setObjectName(QStringLiteral("placeholderPage"));
    return page;
}

PlaceholderPage *PlaceholderPage::forError(const QString &error)
{
    auto *page = new PlaceholderPage(QStringLiteral("页面加载失败"), error);
    page->setObjectName(QStringLiteral("errorPlaceholder"));
    // The palette's Window colour is only painted because auto-fill is switched on.
    page->setAutoFillBackground(true);
    QPalette p = page->palette();
    p.setColor(QPalette::Window, QColor(0xE0, 0xE0, 0xE0));
    page->setPalette(p);
    return page;
}

QString PlaceholderPage::heading() const
{
    // The label is looked up by the object name that the constructor gave it.
    return findChild<QLabel *>(QStringLiteral("headingLabel"))->text();
}

QString PlaceholderPage::detail() const
{
    return findChild<QLabel *>(QStringLiteral("detailLabel"))->text();
}
