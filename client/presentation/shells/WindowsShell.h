#pragma once

#include <QWidget>
#include <qcoro/qcorotask.h>

// Hosts the dashboard. Each new shell asks once for the signed-in user and checks once whether the service still
// accepts this client version.
class WindowsShell : public QWidget
{
    Q_OBJECT
public:
    explicit WindowsShell(QWidget *parent = nullptr);

    QWidget *content() const { return m_content; }
    bool userInfoRequested() const { return m_userInfoRequested; }

    // Completes when this shell's version check has ended (tests wait on it).
    bool versionCheckDone() const { return m_versionCheckDone; }

signals:
    void versionCheckFinished(bool dialogShown);

private:
    // _requestUserInfo sends the user-information event once per shell. _listenToAuth connects the listener that
    // shows the error dialog and replaces the topmost view with "/auth/login" on a 401, asks for the user again after
    // a sign-in, and names the loaded user on the dashboard placeholder.
    void _requestUserInfo();
    void _listenToAuth();

    QCoro::Task<void> _checkVersion();
    bool _isStillShown() const;

    QWidget *m_content = nullptr;
    bool m_userInfoRequested = false;
    bool m_versionCheckDone = false;
};
