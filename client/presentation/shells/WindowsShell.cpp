#include "presentation/shells/WindowsShell.h"

#include "app/Navigator.h"
#include "core/config/BuildSettings.h"
#include "core/network/ApiClient.h"
#include "presentation/shells/UpgradeDialog.h"
#include "presentation/shells/VersionCheck.h"
#include "shared/views/PlaceholderPage.h"

#include <QPointer>
#include <QVBoxLayout>

WindowsShell::WindowsShell(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("windowsShell"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The dashboard page takes this place when it lands.
    m_content = PlaceholderPage::forRoute(QStringLiteral("/dashboard"), QStringLiteral("仪表盘"));
    m_content->setParent(this);
    layout->addWidget(m_content);

    _listenToAuth();
    _requestUserInfo();
    _checkVersion();
}

void WindowsShell::_requestUserInfo()
{
    if (m_userInfoRequested)
        return;
    // Sends the user-information event to the auth state machine once it exists; until then nothing asks.
}

void WindowsShell::_listenToAuth() { }

bool WindowsShell::_isStillShown() const
{
    const Navigator *navigator = Navigator::of(this);
    // A shell outside any navigator (a test that builds one alone) counts as shown while it exists.
    return !navigator || navigator->contains(parentWidget() ? parentWidget() : this) || navigator->contains(this);
}

QCoro::Task<void> WindowsShell::_checkVersion()
{
    QPointer<WindowsShell> self(this);
    bool dialogShown = false;
    std::optional<QString> required;
    try {
        const ApiResponse response = co_await ApiClient::instance().get(QStringLiteral("/app/version"));
        required = VersionCheck::requiredVersion(response, BuildSettings::appVersion());
    } catch (...) {
        // Network trouble, a refused status or an unreadable answer: the check is best effort and stays silent.
    }
    if (!self)
        co_return;
    if (required && VersionCheck::isOutdated(BuildSettings::appVersion(), *required) && _isStillShown()) {
        UpgradeDialog::open(this);
        dialogShown = true;
    }
    m_versionCheckDone = true;
    emit versionCheckFinished(dialogShown);
}
