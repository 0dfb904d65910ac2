#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

// The few icons of the client, drawn in code so that they scale and need no resource files.
class Icons
{
public:
    Icons() = delete;

    static QPixmap error(int size, const QColor &color);
    static QIcon copy(int size, const QColor &color);
    static QPixmap qrCode(int size, const QColor &color);
};
