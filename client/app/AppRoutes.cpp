#include "app/AppRoutes.h"

#include "app/ErrorViewHook.h"
#include "app/Navigator.h"
#include "app/BrindlowApp.h"
#include "features/about/AboutPage.h"
#include "features/account/bloc/AccountBloc.h"
#include "features/account/presentation/pages/AccountEditPage.h"
#include "features/account/presentation/pages/AccountListPage.h"
#include "features/auth/presentation/pages/LoginPage.h"
#include "features/auth/presentation/pages/RegisterPage.h"
#include "presentation/shells/AdaptiveShell.h"
#include "shared/views/PlaceholderPage.h"

#include <QDebug>
#include <QMetaType>
#include <QVariantMap>

#include <memory>
#include <stdexcept>

namespace {

// Pages still to come stand in as placeholders naming their route; when a page lands, its line below changes from
// `placeholder(...)` to its own factory.
Navigator::Factory placeholder(const QString &route, const QString &pageName)
{
    return [route, pageName](const QVariant &) -> QWidget * { return PlaceholderPage::forRoute(route, pageName); };
}

// The account pages drive the application's one AccountBloc. Without a running application root there is none, and
// the navigator shows the error placeholder instead of a page without its state machine.
AccountBloc &accountBloc()
{
    BrindlowApp *app = BrindlowApp::instance();
    if (!app)
        throw std::runtime_error("账户页面需要运行中的应用");
    return app->bloc<AccountBloc>();
}

// The account editor takes the account to edit, or nothing for a new one; any other argument is refused.
Navigator::Factory accountEditRoute()
{
    return [](const QVariant &argument) -> QWidget * {
        std::optional<Account> account;
        if (argument.isValid() && !argument.isNull()) {
            if (argument.metaType() != QMetaType::fromType<Account>()) {
                throw RouteArgumentError(QStringLiteral("/account/edit"),
                                         QStringLiteral("需要 Account 或空参数，实际为 %1")
                                             .arg(QLatin1String(argument.metaType().name())));
            }
            account = argument.value<Account>();
        }
        return new AccountEditPage(accountBloc(), account);
    };
}

// Developers name a route in BRINDLOW_START_ROUTE (e.g. "/account/list") to have it opened over the dashboard the
// first time the dashboard is shown, that is right after sign-in or start with a valid token.
void installDeveloperStartRoute(Navigator &navigator)
{
    const QString route = qEnvironmentVariable("BRINDLOW_START_ROUTE");
    if (route.isEmpty())
        return;
    auto opened = std::make_shared<bool>(false);
    QObject::connect(&navigator, &Navigator::currentPageChanged, &navigator,
                     [&navigator, route, opened](const QString &current, QWidget *) {
                         if (*opened || current != QStringLiteral("/dashboard"))
                             return;
                         *opened = true;
                         if (!navigator.hasRoute(route)) {
                             qWarning().noquote() << "BRINDLOW_START_ROUTE names no route:" << route;
                             return;
                         }
                         QMetaObject::invokeMethod(
                             &navigator, [&navigator, route] { navigator.push(route); }, Qt::QueuedConnection);
                     });
}

} // namespace

void AppRoutes::install(Navigator &navigator)
{
    navigator.define(QStringLiteral("/auth/login"), [](const QVariant &) -> QWidget * { return new LoginPage; });
    navigator.define(QStringLiteral("/auth/register"), [](const QVariant &) -> QWidget * { return new RegisterPage; });
    navigator.define(QStringLiteral("/home"), [](const QVariant &) -> QWidget * { return new AdaptiveShell; });
    navigator.define(QStringLiteral("/dashboard"), [](const QVariant &) -> QWidget * { return new AdaptiveShell; });
    navigator.define(QStringLiteral("/trade/record"),
                     placeholder(QStringLiteral("/trade/record"), QStringLiteral("交易记录")));
    navigator.define(QStringLiteral("/stock/trade/buyOrSell"),
                     placeholder(QStringLiteral("/stock/trade/buyOrSell"), QStringLiteral("编辑交易")));
    navigator.define(QStringLiteral("/account/list"),
                     [](const QVariant &) -> QWidget * { return new AccountListPage(accountBloc()); });
    navigator.define(QStringLiteral("/account/edit"), accountEditRoute());
    navigator.define(QStringLiteral("/condition/list"),
                     placeholder(QStringLiteral("/condition/list"), QStringLiteral("交易条件")));
    navigator.define(QStringLiteral("/about"), [](const QVariant &) -> QWidget * { return new AboutPage; });
    installDeveloperStartRoute(navigator);
}
