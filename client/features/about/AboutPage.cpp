/*
 * Builds the about page as one scrolling column: a title, the version, a contact card with a
 * copyable support number and a QR image, and a web site card with a link. The link label is rich
 * text. An event filter catches each of its resizes, and the label is then elided again to its
 * current width. Clicking the link goes to openWebsite, which reports a failed launch in a bar
 * that removes itself after four seconds. The column's side margins follow the page width in
 * resizeEvent.
 */
#include "features/about/AboutPage.h"

#include "core/config/AppTheme.h"
#include "core/config/BuildSettings.h"
#include "core/utils/PlatformMessageUtils.h"
#include "core/utils/PlatformUtils.h"
#include "shared/views/Icons.h"
#include "shared/views/MessageBar.h"
#include "shared/views/UiScheduler.h"

#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Side of the QR image or of its grey fallback box, in pixels.
constexpr int kQrSize = 260;

// An empty color leaves the label's style sheet untouched, so the label keeps its inherited text
// color.
QLabel *styledLabel(const QString &text, int size, bool bold, const QString &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font(AppTheme::fontFamily());
    font.setPixelSize(size);
    font.setBold(bold);
    label->setFont(font);
    if (!color.isEmpty())
        label->setStyleSheet(QStringLiteral("color: %1;").arg(color));
    return label;
}

QFrame *card(QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("aboutCard"));
    // The ID selector limits the border and background to this frame. A plain QFrame rule would
    // also reach every QLabel inside, since QLabel is a QFrame.
    frame->setStyleSheet(QStringLiteral("#aboutCard { background: white; border: 1px solid #E5E5E5; }"));
    return frame;
}

// Paints the source through a rounded-rectangle clip onto a transparent pixmap of the same size,
// so the corners outside the radius stay transparent.
QPixmap rounded(const QPixmap &source, int radius)
{
    QPixmap result(source.size());
    result.fill(Qt::transparent);
    QPainter p(&result);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(result.rect()), radius, radius);
    p.setClipPath(path);
    p.drawPixmap(0, 0, source);
    return result;
}

QWidget *qrView(QWidget *parent)
{
    QPixmap image(AboutPage::qrImagePath());
    // A null pixmap means the image could not be loaded. In that case a box of the same fixed size
    // keeps the row's layout unchanged.
    if (!image.isNull()) {
        auto *label = new QLabel(parent);
        label->setObjectName(QStringLiteral("qrImage"));
        // KeepAspectRatio fits the image inside 260 by 260, so a non-square image comes out
        // shorter on one side.
        label->setPixmap(rounded(image.scaled(kQrSize, kQrSize, Qt::KeepAspectRatio, Qt::SmoothTransformation), 8));
        return label;
    }
    auto *box = new QFrame(parent);
    box->setObjectName(QStringLiteral("qrFallback"));
    box->setFixedSize(kQrSize, kQrSize);
    box->setStyleSheet(QStringLiteral("#qrFallback { background: #EEEEEE; border-radius: 8px; }"));
    auto *layout = new QVBoxLayout(box);
    layout->addStretch(1);
    auto *icon = new QLabel(box);
    icon->setPixmap(Icons::qrCode(64, QColor(0x9E, 0x9E, 0x9E)));
    layout->addWidget(icon, 0, Qt::AlignCenter);
    auto *text = styledLabel(QStringLiteral("微信二维码"), 14, false, QStringLiteral("#757575"), box);
    text->setObjectName(QStringLiteral("qrFallbackText"));
    layout->addWidget(text, 0, Qt::AlignCenter);
    layout->addStretch(1);
    return box;
}

} // namespace

AboutPage::AboutPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("aboutPage"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    // Resizable, so the content widget is sized to the viewport and scrolls only when it needs
    // more room than that.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);

    auto *content = new QWidget(scroll);
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(40, 24, 40, 24);
    m_column->setSpacing(16);

    m_column->addWidget(styledLabel(QStringLiteral("Brindlow"), 24, true, {}, content));
    auto *version = styledLabel(QStringLiteral("版本 ") + BuildSettings::appVersion(), 14, false,
                                QStringLiteral("#757575"), content);
    version->setObjectName(QStringLiteral("versionLabel"));
    m_column->addWidget(version);
    m_column->addWidget(_buildContactCard());
    m_column->addWidget(_buildWebsiteCard());
    m_column->addStretch(1);
    scroll->setWidget(content);
}

QString AboutPage::qrImagePath()
{
    return QStringLiteral(":/assets/icons/wx-code.jpg");
}

QWidget *AboutPage::_buildContactCard()
{
    QFrame *frame = card(this);
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);
    layout->addWidget(styledLabel(QStringLiteral("联系客服"), 18, true, {}, frame));

    auto *qqRow = new QHBoxLayout;
    qqRow->addWidget(styledLabel(QStringLiteral("QQ客服："), 14, false, {}, frame));
    auto *number = styledLabel(BuildSettings::supportContact(), 14, true, AppTheme::accentColor().name(), frame);
    number->setObjectName(QStringLiteral("supportContactLabel"));
    // Selectable so the number can also be copied by hand; the button copies it through
    // copySupportContact.
    number->setTextInteractionFlags(Qt::TextSelectableByMouse);
    qqRow->addWidget(number);
    auto *copy = new QPushButton(Icons::copy(14, AppTheme::accentColor()), QStringLiteral("复制"), frame);
    copy->setObjectName(QStringLiteral("copyButton"));
    copy->setCursor(Qt::PointingHandCursor);
    copy->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid #D0D0D0; background: #FBFBFB;"
                                       " padding: 2px 8px; font-size: 12px; }"));
    connect(copy, &QPushButton::clicked, this, &AboutPage::copySupportContact);
    qqRow->addWidget(copy);
    qqRow->addStretch(1);
    layout->addLayout(qqRow);

    auto *wxRow = new QHBoxLayout;
    // AlignTop keeps the caption level with the top of the taller QR view.
    wxRow->addWidget(styledLabel(QStringLiteral("微信客服："), 14, false, {}, frame), 0, Qt::AlignTop);
    wxRow->addWidget(qrView(frame));
    wxRow->addStretch(1);
    layout->addLayout(wxRow);
    layout->addWidget(
        styledLabel(QStringLiteral("扫描二维码添加微信客服"), 13, false, QStringLiteral("#757575"), frame));
    return frame;
}

QWidget *AboutPage::_buildWebsiteCard()
{
    QFrame *frame = card(this);
    auto *layout = new QHBoxLayout(frame);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->addWidget(styledLabel(QStringLiteral("官方网站："), 14, false, {}, frame));
    // The text is filled in by _elideLink; the tooltip keeps the full address readable when the
    // label shows it cut short.
    m_linkLabel = styledLabel(QString(), 14, false, AppTheme::accentColor().name(), frame);
    m_linkLabel->setObjectName(QStringLiteral("websiteLink"));
    m_linkLabel->setCursor(Qt::PointingHandCursor);
    m_linkLabel->setToolTip(BuildSettings::websiteUrl().toString());
    m_linkLabel->setMinimumWidth(40);
    // An ignored width lets the layout shrink the label below its text's width, so elision can
    // take effect instead of the text forcing the card wider. The floor is 40 pixels, the same one
    // _elideLink uses.
    m_linkLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // A rich-text link both looks like one and is reachable from the keyboard.
    m_linkLabel->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // The anchor's href is ignored; any activation opens the configured web site.
    connect(m_linkLabel, &QLabel::linkActivated, this, [this](const QString &) { openWebsite(); });
    // The filter lets the page see the label's resize events, which eventFilter turns into a fresh
    // elision.
    m_linkLabel->installEventFilter(this);
    _elideLink();
    layout->addWidget(m_linkLabel, 1);
    return frame;
}

void AboutPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Example: at 601 pixels wide the side margins are 40; at 600 or less they are 16.
    const int side = width() > 600 ? 40 : 16;
    m_column->setContentsMargins(side, 24, side, 24);
}

bool AboutPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_linkLabel && event->type() == QEvent::Resize)
        _elideLink();
    return QWidget::eventFilter(watched, event);
}

void AboutPage::_elideLink()
{
    // One line, cut with an ellipsis to the width the label has now.
    const QString url = BuildSettings::websiteUrl().toString();
    // qMax keeps at least 40 pixels of text, matching the label's minimum width, even if the label
    // reports less.
    const QString shown = m_linkLabel->fontMetrics().elidedText(url, Qt::ElideRight, qMax(40, m_linkLabel->width()));
    // The shown text is HTML-escaped because the label renders rich text. Otherwise an ampersand
    // in the address would be read as markup.
    m_linkLabel->setText(QStringLiteral("<a href=\"site\" style=\"color:%1;\">%2</a>")
                             .arg(AppTheme::accentColor().name(), shown.toHtmlEscaped()));
}

void AboutPage::copySupportContact()
{
    QGuiApplication::clipboard()->setText(BuildSettings::supportContact());
    PlatformMessageUtils::showMessage(this, QStringLiteral("客服号码已复制"));
}

void AboutPage::openWebsite()
{
    const QUrl url = BuildSettings::websiteUrl();
    // canLaunchUrl is checked first and launchUrl must also succeed; if either returns false, the
    // message is shown.
    if (PlatformUtils::canLaunchUrl(url) && PlatformUtils::launchUrl(url))
        return;
    _showTransient(QStringLiteral("无法打开链接：") + url.toString());
}

void AboutPage::_showTransient(const QString &message)
{
    auto *bar = new MessageBar(message, QStringLiteral("✕"), MessageBar::Kind::Plain);
    bar->setObjectName(QStringLiteral("linkErrorBar"));
    MessageBarStack::of(this, MessageBarStack::Placement::BottomCentre)->addBar(bar);
    // A QPointer becomes null once the bar is deleted, so the callback scheduled 4000 ms later
    // removes only a bar that still exists.
    QPointer<MessageBar> guard(bar);
    UiScheduler::schedule(bar, std::chrono::milliseconds(4000), [guard] {
        if (guard)
            guard->remove();
    });
}
