#pragma once

#include <QPushButton>

#include <functional>

// Inner spacing of a PlatformButton; pages use `medium`.
enum class ButtonSize { small, medium, large };

// The standard page button: square corners, hand cursor, filled with the accent colour when primary, outlined in
// #0078D7 otherwise. Without an action it is disabled (pages pass none while an operation runs).
class PlatformButton : public QPushButton
{
    Q_OBJECT
public:
    PlatformButton(const QString &label, std::function<void()> onPressed, bool isPrimary = false,
                   ButtonSize size = ButtonSize::medium, QWidget *parent = nullptr);

    // Replaces the action; an empty one disables the button.
    void setOnPressed(std::function<void()> onPressed);
    bool isPrimary() const { return m_isPrimary; }
    ButtonSize size() const { return m_size; }

    static QMargins padding(ButtonSize size);
    static QString styleSheetFor(bool isPrimary, ButtonSize size);

private:
    std::function<void()> m_onPressed;
    bool m_isPrimary;
    ButtonSize m_size;
};
