#pragma once

#include <QWidget>

class QStackedWidget;

// The single application window: a stack of pages, the top one shown.
class MainWindow : public QWidget
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);

    QStackedWidget *pageStack() const { return m_stack; }

private:
    QStackedWidget *m_stack;
};
