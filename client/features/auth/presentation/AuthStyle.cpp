/*
 * Supplies the shared look of the sign-in and registration pages: stylesheet strings for line
 * edits, filled buttons and link buttons, the scrollable centred frame that holds a page's card,
 * and the blue glyph badge. Pages build their card first, then call frameCard once to wrap it. The
 * busy rule in filledButtonStyle works together with AuthPageSupport::setSubmitBusy, which marks a
 * button busy while it is disabled.
 */
#include "features/auth/presentation/AuthStyle.h"

#include "features/auth/presentation/widgets/AuthIcons.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

QString AuthStyle::lineEditStyle()
{
    // The [invalid="true"] rule only takes effect on a line edit whose dynamic property "invalid"
    // is set to true.
    return QStringLiteral("QLineEdit { background: #FAFAFA; border: 1px solid #E0E0E0; border-radius: 10px;"
                          " padding: 0 10px; font-size: 14px; color: #212121; }"
                          "QLineEdit:focus { border: 2px solid #1565C0; background: white; }"
                          "QLineEdit[invalid=\"true\"] { border: 1px solid #D32F2F; }"
                          "QLineEdit:disabled { color: #9E9E9E; background: #F5F5F5; }");
}

QString AuthStyle::filledButtonStyle(int radius)
{
    // The busy rule keeps a disabled button blue while its "busy" property is true, so a button
    // that is waiting on a request does not look like one that cannot be used.
    return QStringLiteral("QPushButton { background: #1565C0; color: white; border: none; border-radius: %1px;"
                          " font-size: 15px; font-weight: 600; padding: 0 14px; }"
                          "QPushButton:hover { background: #0D47A1; }"
                          "QPushButton:disabled { background: #E0E0E0; color: #9E9E9E; }"
                          "QPushButton[busy=\"true\"]:disabled { background: #1565C0; }")
        .arg(radius);
}

QString AuthStyle::linkStyle()
{
    return QStringLiteral("QPushButton { border: none; background: transparent; color: #1565C0; font-size: 14px;"
                          " font-weight: 600; padding: 0; }"
                          "QPushButton:disabled { color: #9E9E9E; }");
}

void AuthStyle::frameCard(QWidget *page, QWidget *card, int maxWidth)
{
    page->setAutoFillBackground(true);
    // The selector names the page by its objectName, so the page needs an object name before this
    // call; LoginPage and RegisterPage set theirs first.
    page->setStyleSheet(QStringLiteral("#%1 { background: #F0F4F8; }").arg(page->objectName()));
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);

    auto *scroll = new QScrollArea(page);
    scroll->setObjectName(QStringLiteral("scrollArea"));
    // The holder is resized to the viewport, so the stretches can centre the card; once the card's
    // height exceeds the viewport, the vertical bar takes over.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: #F0F4F8; border: none; }"));
    outer->addWidget(scroll);

    auto *holder = new QWidget;
    holder->setObjectName(QStringLiteral("scrollContent"));
    // A plain QWidget paints a stylesheet background only with WA_StyledBackground set; without it
    // the holder and the card would show through.
    holder->setAttribute(Qt::WA_StyledBackground, true);
    holder->setStyleSheet(QStringLiteral("#scrollContent { background: #F0F4F8; }"));
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(24, 24, 24, 24);
    column->addStretch(1);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    card->setMaximumWidth(maxWidth);
    // For example, maxWidth 460 gives a minimum of 320, and a maxWidth of 200 gives a minimum of
    // 200, so the minimum never exceeds the maximum.
    card->setMinimumWidth(qMin(maxWidth, 320));
    card->setObjectName(QStringLiteral("card"));
    card->setAttribute(Qt::WA_StyledBackground, true);
    card->setStyleSheet(QStringLiteral("#card { background: white; border-radius: 20px; }"));
    auto *shadow = new QGraphicsDropShadowEffect(card);
    shadow->setBlurRadius(30);
    shadow->setOffset(0, 8);
    shadow->setColor(QColor(0, 0, 0, 28));
    card->setGraphicsEffect(shadow);
    // The stretch factor of 1 lets the card grow up to its maximum width between the two side
    // stretches.
    row->addWidget(card, 1);
    row->addStretch(1);
    column->addLayout(row);
    column->addStretch(1);
    // setWidget reparents the holder, and the card inside it, into the scroll area's viewport, so
    // the card may be created without a parent.
    scroll->setWidget(holder);
}

QWidget *AuthStyle::badge(QWidget *parent, int glyph)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QStringLiteral("badge"));
    label->setFixedSize(64, 64);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("#badge { background: #1565C0; border-radius: 16px; }"));
    // Callers pass the glyph as int(AuthIcons::Glyph::...), and the cast turns it back; the
    // 34-pixel white glyph sits centred in the 64-pixel square.
    label->setPixmap(AuthIcons::pixmap(static_cast<AuthIcons::Glyph>(glyph), 34, Qt::white));
    return label;
}
