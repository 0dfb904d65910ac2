/*
 * Fills the whole page with one WindowsShell child, laid out without margins.
 */
#include "presentation/shells/AdaptiveShell.h"

#include "presentation/shells/WindowsShell.h"

#include <QVBoxLayout>

AdaptiveShell::AdaptiveShell(QWidget *parent)
    : QWidget(parent)
    , m_shell(new WindowsShell(this))
{
    setObjectName(QStringLiteral("adaptiveShell"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_shell);
}
