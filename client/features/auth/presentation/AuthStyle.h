#pragma once

#include <QColor>
#include <QString>

class QWidget;

// The look shared by the sign-in and registration pages: a white card on #F0F4F8, blue #1565C0 badge and buttons.
class AuthStyle
{
public:
    AuthStyle() = delete;

    static QColor blue() { return QColor(0x15, 0x65, 0xC0); }
    static QColor background() { return QColor(0xF0, 0xF4, 0xF8); }
    static QColor iconGrey() { return QColor(0x75, 0x75, 0x75); }

    static QString lineEditStyle();
    // The 48-high submit button and the 50-high code button: blue with white text, grey when disabled.
    static QString filledButtonStyle(int radius = 10);
    static QString linkStyle();

    // The page frame: `card` (at most maxWidth wide, corner radius 20, soft shadow) centred on the light background,
    // scrollable when the window is small. Returns the page's outer widget content; the card is reparented.
    static void frameCard(QWidget *page, QWidget *card, int maxWidth);
    // A blue square badge with a white glyph.
    static QWidget *badge(QWidget *parent, int glyph);
};
