/*
 * Builds the standard page button. The constructor fixes the hand cursor and a stylesheet derived
 * from the primary flag and the size, then routes every click through the stored action.
 * setOnPressed ties the enabled state to whether an action is present, so swapping actions is also
 * how a page disables the button. padding and styleSheetFor are static, so the same look can be
 * computed without an instance.
 */
#include "shared/views/PlatformButton.h"

PlatformButton::PlatformButton(const QString &label, std::function<void()> onPressed, bool isPrimary, ButtonSize size,
                               QWidget *parent)
    : QPushButton(label, parent)
    , m_isPrimary(isPrimary)
    , m_size(size)
{
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(styleSheetFor(isPrimary, size));
    // The handler is connected once and reads m_onPressed at click time, so later setOnPressed
    // calls take effect without reconnecting.
    connect(this, &QPushButton::clicked, this, [this] {
        if (m_onPressed)
            m_onPressed();
    });
    // Goes through setOnPressed rather than the initializer list, so an empty action disables the
    // button from the start.
    setOnPressed(std::move(onPressed));
}

void PlatformButton::setOnPressed(std::function<void()> onPressed)
{
    m_onPressed = std::move(onPressed);
    setEnabled(static_cast<bool>(m_onPressed));
}

QMargins PlatformButton::padding(ButtonSize size)
{
    switch (size) {
    case ButtonSize::small:
        return QMargins(12, 6, 12, 6);
    case ButtonSize::medium:
        return QMargins(16, 8, 16, 8);
    case ButtonSize::large:
        return QMargins(20, 10, 20, 10);
    }
    // Reached only for a value outside the three enumerators; it falls back to the medium spacing.
    return QMargins(16, 8, 16, 8);
}

QString PlatformButton::styleSheetFor(bool isPrimary, ButtonSize size)
{
    const QMargins p = padding(size);
    // Only top and left are used, as the CSS vertical/horizontal shorthand; for example, small
    // yields "padding: 6px 12px;".
    const QString spacing = QStringLiteral("padding: %1px %2px; border-radius: 0px;").arg(p.top()).arg(p.left());
    if (isPrimary) {
        return QStringLiteral("QPushButton { background-color: #0078D7; color: white; border: 1px solid #0078D7; %1 }"
                              "QPushButton:hover { background-color: #1A86DB; }"
                              "QPushButton:pressed { background-color: #006CC1; }"
                              "QPushButton:disabled { background-color: #CCCCCC; border-color: #CCCCCC;"
                              " color: #F5F5F5; }")
            .arg(spacing);
    }
    return QStringLiteral("QPushButton { background-color: #FBFBFB; color: #0078D7; border: 1px solid #0078D7; %1 }"
                          "QPushButton:hover { background-color: #F0F6FC; }"
                          "QPushButton:disabled { color: #A0A0A0; border-color: #C8C8C8; }")
        .arg(spacing);
}
