#pragma once

#include <QWidget>

class WindowsShell;

// The page of "/dashboard" and "/home". The client only runs on the desktop, so it always shows WindowsShell.
class AdaptiveShell : public QWidget
{
    Q_OBJECT
public:
    explicit AdaptiveShell(QWidget *parent = nullptr);

    WindowsShell *windowsShell() const { return m_shell; }

private:
    WindowsShell *m_shell;
};
