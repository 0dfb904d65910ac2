#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

// The glyphs of the sign-in and registration pages, drawn in code so that they need no resource files.
class AuthIcons
{
public:
    AuthIcons() = delete;

    enum class Glyph { Phone, Sms, Mail, Lock, Eye, EyeOff, Person, TrendingUp, PersonAdd, ArrowBack, WeChat };

    static QPixmap pixmap(Glyph glyph, int size, const QColor &color);
    static QIcon icon(Glyph glyph, int size, const QColor &color);
};
