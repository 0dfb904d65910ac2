#include "app/AppRoutes.h"

#include "app/ErrorViewHook.h"
#include "app/Navigator.h"
#include "features/about/AboutPage.h"
#include "features/auth/presentation/pages/LoginPage.h"
#include "features/auth/presentation/pages/RegisterPage.h"
#include "presentation/shells/AdaptiveShell.h"
#include "shared/views/PlaceholderPage.h"

#include <QMetaType>
#include <QVariantMap>

namespace {

// Pages still to come stand in as placeholders naming their route; when a page lands, its line below changes from
// `placeholder(...)` to its own factory.
Navigator::Factory placeholder(const QString &route, const QString &pageName)
{
    return [route, pageName](const QVariant &) -> QWidget * { return PlaceholderPage::forRoute(route, pageName); };
}

// The account editor takes the account to edit, or nothing for a new one. Until the Account entity is registered
// with Qt's meta-type system the check goes by type name; the real page replaces this with its own typed check.
Navigator::Factory accountEditPlaceholder()
{
    return [](const QVariant &argument) -> QWidget * {
        const QString route = QStringLiteral("/account/edit");
        if (argument.isValid() && !argument.isNull()
            && QLatin1String(argument.metaType().name()) != QLatin1String("Account")) {
            throw RouteArgumentError(
                route,
                QStringLiteral("需要 Account 或空参数，实际为 %1").arg(QLatin1String(argument.metaType().name())));
        }
        return PlaceholderPage::forRoute(route,
                                         argument.isValid() ? QStringLiteral("编辑账户") : QStringLiteral("新增账户"));
    };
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
                     placeholder(QStringLiteral("/account/list"), QStringLiteral("账户列表")));
    navigator.define(QStringLiteral("/account/edit"), accountEditPlaceholder());
    navigator.define(QStringLiteral("/condition/list"),
                     placeholder(QStringLiteral("/condition/list"), QStringLiteral("交易条件")));
    navigator.define(QStringLiteral("/about"), [](const QVariant &) -> QWidget * { return new AboutPage; });
}
