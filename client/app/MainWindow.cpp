/*
 * Lays the page stack out edge to edge, without margins, in a window that opens at 1280×800 and
 * cannot shrink below 360×480.
 */
#include "app/MainWindow.h"

#include <QStackedWidget>
#include <QVBoxLayout>

MainWindow::MainWindow(QWidget *parent)
    : QWidget(parent)
    , m_stack(new QStackedWidget(this))
{
    setObjectName(QStringLiteral("mainWindow"));
    m_stack->setObjectName(QStringLiteral("pageStack"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);
    resize(1280, 800);
    setMinimumSize(360, 480);
}
