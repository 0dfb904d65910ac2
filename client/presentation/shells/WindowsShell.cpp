/*
 * Builds a dashboard placeholder that names the user found in the stored token. It then connects
 * the auth listener, sends the user-information event and starts the version-check coroutine, in
 * that order. The listener keeps the placeholder's label up to date and sends the user back to
 * sign-in on a 401. The version check opens the upgrade dialog only if the shell still exists and
 * is still shown when the answer arrives. Each helper looks up AuthBloc through the app instance
 * and does nothing when there is none.
 */
#include "presentation/shells/WindowsShell.h"

#include "app/BrindlowApp.h"
#include "app/Navigator.h"
#include "core/config/BuildSettings.h"
#include "core/error/ErrorHandler.h"
#include "core/network/ApiClient.h"
#include "core/utils/JwtUtils.h"
#include "core/utils/StorageUtils.h"
#include "features/auth/bloc/AuthBloc.h"
#include "presentation/shells/UpgradeDialog.h"
#include "presentation/shells/VersionCheck.h"
#include "shared/views/PlaceholderPage.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

AuthBloc *authBloc()
{
    BrindlowApp *app = BrindlowApp::instance();
    // Null when no BrindlowApp exists; each caller then returns without doing anything.
    return app ? &app->bloc<AuthBloc>() : nullptr;
}

QString signedInText(const std::optional<User> &user)
{
    if (!user)
        return QStringLiteral("当前用户：未知");
    QString text = QStringLiteral("当前用户：") + user->userName;
    // The phone number is added in full-width brackets only when it is present and not empty.
    if (user->phone && !user->phone->isEmpty())
        text += QStringLiteral("（") + *user->phone + QStringLiteral("）");
    return text;
}

// Stands in for the dashboard until it lands: names the signed-in user, read from the token.
QWidget *signedInPlaceholder(QWidget *parent)
{
    auto *content = new QWidget(parent);
    content->setObjectName(QStringLiteral("dashboardPlaceholder"));
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PlaceholderPage::forRoute(QStringLiteral("/dashboard"), QStringLiteral("仪表盘")), 1);
    std::optional<User> user;
    try {
        if (const auto token = StorageUtils::getToken())
            user = JwtUtils::parseUserFromToken(*token);
    } catch (...) {
        // An unreadable store names nobody; the user information request reports the problem.
    }
    auto *label = new QLabel(signedInText(user), content);
    label->setObjectName(QStringLiteral("signedInUserLabel"));
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: #1565C0; font-size: 16px; font-weight: 600; padding: 16px;"));
    layout->addWidget(label);
    return content;
}

} // namespace

WindowsShell::WindowsShell(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("windowsShell"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The dashboard page takes this place when it lands.
    m_content = signedInPlaceholder(this);
    layout->addWidget(m_content);

    _listenToAuth();
    _requestUserInfo();
    // The coroutine starts here and is not awaited; the constructor continues once the coroutine
    // reaches its first co_await.
    _checkVersion();
}

void WindowsShell::_requestUserInfo()
{
    if (m_userInfoRequested)
        return;
    AuthBloc *bloc = authBloc();
    if (!bloc)
        return;
    bloc->add(AuthGetUserInfoEvent{});
    // The flag is set only after the event has gone out, so without a bloc it stays false.
    m_userInfoRequested = true;
}

void WindowsShell::_listenToAuth()
{
    AuthBloc *bloc = authBloc();
    if (!bloc)
        return;
    bloc->listen(this, [this](const AuthState &state) {
        if (const auto *failure = stateAs<AuthFailure>(state)) {
            // Only a 401 shows the dialog and leaves the dashboard; this listener ignores every
            // other failure.
            if (failure->failure.code() != 401)
                return;
            ErrorHandler::showErrorDialog(this, failure->failure);
            if (Navigator *navigator = Navigator::of(this))
                navigator->replaceTop(QStringLiteral("/auth/login"));
        } else if (isState<AuthLoginSuccess>(state)) {
            // After a new sign-in the user may be someone else, so the user information is fetched
            // again.
            if (AuthBloc *auth = authBloc())
                auth->add(AuthGetUserInfoEvent{});
        } else if (const auto *loaded = stateAs<AuthUserInfoLoaded>(state)) {
            // The label is looked up by its object name; if the content has no such label, the
            // update is skipped.
            if (auto *label = m_content->findChild<QLabel *>(QStringLiteral("signedInUserLabel")))
                label->setText(signedInText(loaded->user));
        }
    });
}

bool WindowsShell::_isStillShown() const
{
    // The shell may be a page itself or sit inside one, such as AdaptiveShell, so both its parent
    // and the shell itself are looked for on the navigator's stack.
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
        // An empty result from an unusable answer skips the dialog below but still marks the check
        // as done.
        required = VersionCheck::requiredVersion(response, BuildSettings::appVersion());
    } catch (...) {
        // Network trouble, a refused status or an unreadable answer: the check is best effort and stays silent.
    }
    // The coroutine can resume after the shell has been deleted; the QPointer is then null, and
    // the check ends without touching members or emitting.
    if (!self)
        co_return;
    if (required && VersionCheck::isOutdated(BuildSettings::appVersion(), *required) && _isStillShown()) {
        UpgradeDialog::open(this);
        dialogShown = true;
    }
    m_versionCheckDone = true;
    // Emitted whenever the check ends while the shell still exists, whether or not the dialog was
    // shown.
    emit versionCheckFinished(dialogShown);
}
