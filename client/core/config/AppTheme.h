#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QApplication;
class QAbstractButton;
class QLabel;

// The look shared by every page: one font family, a blue accent, a fixed type ramp and the two button looks that
// dialogs reuse. Pages take sizes and colours from here instead of repeating numbers.
class AppTheme
{
public:
    AppTheme() = delete;

    enum class TextStyle { Display, TitleLarge, Title, Subtitle, BodyLarge, BodyStrong, Body, Caption };

    static QColor accentColor(); // #0078D7
    static QColor errorColor(); // red of error titles and destructive buttons
    static QColor successColor(); // green of the success info bars

    // "Microsoft YaHei UI" where installed, else an installed Simplified Chinese family so that CJK fallback never
    // picks Japanese glyph variants.
    static QString fontFamily();

    // Installs font, palette and the base style sheet on the application.
    static void getTheme(QApplication &app);

    static QFont font(TextStyle style);
    static int pixelSize(TextStyle style);
    static qreal lineHeight(TextStyle style);
    static int weight(TextStyle style); // CSS weight: 400 or 600
    // Style sheet fragment (font size, weight, colour) for a label of that style.
    static QString textStyleSheet(TextStyle style);
    static void applyTextStyle(QLabel *label, TextStyle style);

    // Filled #0078D7, white 14/500 text, square corners, 20×10 inner spacing, hand cursor.
    static QString primaryButtonStyle();
    // Text only, grey #757575 14 text, square corners, same spacing, hand cursor.
    static QString cancelButtonStyle();
    // Style sheets cannot set the cursor, so these also set it.
    static void applyPrimaryButtonStyle(QAbstractButton *button);
    static void applyCancelButtonStyle(QAbstractButton *button);
};
