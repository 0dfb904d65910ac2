/*
 * Central Qt styling helpers: a per-style ramp table supplies pixel size, line height, CSS weight
 * and an optional colour, and the font, style-sheet and label helpers all read from it, so
 * changing one ramp row changes each of them together. fontFamily picks a family once and caches
 * it. getTheme puts that family at Body size, plus the accent and window colours, onto the whole
 * application. The button helpers return fixed style sheets and also set a hand cursor.
 */
#include "core/config/AppTheme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QPalette>

namespace {

// One row of the type ramp; size is in pixels and weight is a CSS number, which font() later
// reduces to one of two QFont weights.
struct RampEntry
{
    int size;
    qreal lineHeight;
    int weight;
    const char *color; // nullptr: the palette's text colour
};

// Every enum value returns from inside the switch; the trailing return is reached only for a value
// cast from outside the enum, which then gets Body's values.
RampEntry ramp(AppTheme::TextStyle style)
{
    switch (style) {
    case AppTheme::TextStyle::Display:
        return {40, 1.3, 600, nullptr};
    case AppTheme::TextStyle::TitleLarge:
        return {28, 1.35, 600, nullptr};
    case AppTheme::TextStyle::Title:
        return {20, 1.4, 600, nullptr};
    case AppTheme::TextStyle::Subtitle:
        return {16, 1.4, 600, nullptr};
    case AppTheme::TextStyle::BodyLarge:
        return {16, 1.5, 400, nullptr};
    case AppTheme::TextStyle::BodyStrong:
        return {14, 1.5, 600, nullptr};
    case AppTheme::TextStyle::Body:
        return {14, 1.5, 400, nullptr};
    case AppTheme::TextStyle::Caption:
        return {12, 1.4, 400, "#666666"};
    }
    return {14, 1.5, 400, nullptr};
}

} // namespace

QColor AppTheme::accentColor()
{
    return QColor(0x00, 0x78, 0xD7);
}

QColor AppTheme::errorColor()
{
    return QColor(0xD3, 0x2F, 0x2F);
}

QColor AppTheme::successColor()
{
    return QColor(0xDF, 0xF6, 0xDD);
}

QString AppTheme::fontFamily()
{
    // The lambda runs once, at the first call, and its answer is kept for the life of the process,
    // so a family installed later is not picked up. Candidates are tried in order, and if none is
    // installed the first name is returned anyway.
    static const QString family = [] {
        const QStringList installed = QFontDatabase::families();
        for (const QString candidate : {QStringLiteral("Microsoft YaHei UI"), QStringLiteral("Microsoft YaHei"),
                                        QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Source Han Sans SC"),
                                        QStringLiteral("WenQuanYi Micro Hei")}) {
            if (installed.contains(candidate))
                return candidate;
        }
        return QStringLiteral("Microsoft YaHei UI");
    }();
    return family;
}

void AppTheme::getTheme(QApplication &app)
{
    QFont base(fontFamily());
    // The application default font is the Body size, 14 px, so widgets given no explicit style
    // match body text.
    base.setPixelSize(pixelSize(TextStyle::Body));
    app.setFont(base);

    // Starts from the current palette so only Highlight, Link and Window change and every other
    // role keeps its value.
    QPalette palette = app.palette();
    palette.setColor(QPalette::Highlight, accentColor());
    palette.setColor(QPalette::Link, accentColor());
    palette.setColor(QPalette::Window, QColor(0xF3, 0xF3, 0xF3));
    app.setPalette(palette);
}

QFont AppTheme::font(TextStyle style)
{
    QFont f(fontFamily());
    f.setPixelSize(pixelSize(style));
    // Only two weights result: 600 and up becomes DemiBold, anything lower Normal, e.g. Caption
    // (400) is Normal and Subtitle (600) DemiBold.
    f.setWeight(weight(style) >= 600 ? QFont::DemiBold : QFont::Normal);
    return f;
}

int AppTheme::pixelSize(TextStyle style)
{
    return ramp(style).size;
}

qreal AppTheme::lineHeight(TextStyle style)
{
    return ramp(style).lineHeight;
}

int AppTheme::weight(TextStyle style)
{
    return ramp(style).weight;
}

QString AppTheme::textStyleSheet(TextStyle style)
{
    const RampEntry e = ramp(style);
    // For Caption this builds "font-size: 12px; font-weight: 400; color: #666666;"; styles without
    // a colour omit the colour part, so the palette text colour applies.
    QString css = QStringLiteral("font-size: %1px; font-weight: %2;").arg(e.size).arg(e.weight);
    if (e.color)
        css += QStringLiteral(" color: %1;").arg(QLatin1String(e.color));
    return css;
}

void AppTheme::applyTextStyle(QLabel *label, TextStyle style)
{
    label->setFont(font(style));
    // Only a coloured style touches the style sheet; for the others any style sheet the label
    // already has is left in place.
    if (const char *color = ramp(style).color)
        label->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(color)));
}

QString AppTheme::primaryButtonStyle()
{
    return QStringLiteral("QPushButton { background-color: #0078D7; color: white; font-size: 14px; font-weight: 500;"
                          " border: none; border-radius: 0px; padding: 10px 20px; }"
                          "QPushButton:hover { background-color: #1A86DB; }"
                          "QPushButton:pressed { background-color: #006CC1; }"
                          "QPushButton:disabled { background-color: #CCCCCC; color: #F5F5F5; }");
}

QString AppTheme::cancelButtonStyle()
{
    return QStringLiteral("QPushButton { background: transparent; color: #757575; font-size: 14px;"
                          " border: none; border-radius: 0px; padding: 10px 20px; }"
                          "QPushButton:hover { background-color: rgba(0, 0, 0, 0.05); }"
                          "QPushButton:disabled { color: #BDBDBD; }");
}

void AppTheme::applyPrimaryButtonStyle(QAbstractButton *button)
{
    button->setStyleSheet(primaryButtonStyle());
    button->setCursor(Qt::PointingHandCursor);
}

void AppTheme::applyCancelButtonStyle(QAbstractButton *button)
{
    button->setStyleSheet(cancelButtonStyle());
    button->setCursor(Qt::PointingHandCursor);
}
