/*
 * Keeps one process-wide builder of error views in a function-local static, starting with the
 * PlaceholderPage one; setBuilder replaces it, install wraps it with console logging, and build
 * calls whichever is current.
 */
#include "app/ErrorViewHook.h"

#include "shared/views/PlaceholderPage.h"

#include <QDebug>

// The message is formatted twice: as UTF-8 for what() and as a QString for message().
RouteArgumentError::RouteArgumentError(const QString &route, const QString &detail)
    : std::runtime_error(QStringLiteral("路由 %1 的参数无效：%2").arg(route, detail).toStdString())
    , m_route(route)
    , m_message(QStringLiteral("路由 %1 的参数无效：%2").arg(route, detail))
{
}

namespace {
ErrorViewHook::Builder &currentBuilder()
{
    static ErrorViewHook::Builder builder
        = [](const PageBuildFailure &failure) -> QWidget * { return PlaceholderPage::forError(failure.error); };
    return builder;
}
} // namespace

ErrorViewHook::Builder ErrorViewHook::builder()
{
    return currentBuilder();
}

void ErrorViewHook::setBuilder(Builder builder)
{
    currentBuilder() = std::move(builder);
}

void ErrorViewHook::install()
{
    Builder previous = currentBuilder();
    // The previous builder is captured by value, so every install call adds another pair of log
    // lines around it.
    currentBuilder() = [previous](const PageBuildFailure &failure) -> QWidget * {
        qInfo().noquote() << "Error occurred:" << failure.error;
        qInfo().noquote() << "Stack trace:" << failure.stackTrace;
        return previous(failure);
    };
}

QWidget *ErrorViewHook::build(const PageBuildFailure &failure)
{
    return currentBuilder()(failure);
}
