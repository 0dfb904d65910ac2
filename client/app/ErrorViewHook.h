#pragma once

#include <QString>

#include <functional>
#include <stdexcept>

class QWidget;

// What is known about a page that could not be built.
struct PageBuildFailure
{
    QString error;
    // C++ keeps no stack of a caught exception; the navigator fills in the route being built and how it was reached,
    // which is what a developer needs to find the page.
    QString stackTrace;
};

// Raised by a route's page factory when its argument is not what the page takes. The message names the route.
class RouteArgumentError : public std::runtime_error
{
public:
    RouteArgumentError(const QString &route, const QString &detail);
    const QString &route() const { return m_route; }
    const QString &message() const { return m_message; }

private:
    QString m_route;
    QString m_message;
};

// The builder of the view shown in place of a page that failed to build. The start-up replaces the standard builder
// by one that also writes the failure to the console, then delegates to the standard one.
class ErrorViewHook
{
public:
    ErrorViewHook() = delete;

    using Builder = std::function<QWidget *(const PageBuildFailure &)>;

    static Builder builder();
    static void setBuilder(Builder builder);
    // Wraps the current builder with the two console lines "Error occurred: …" and "Stack trace: …".
    static void install();
    static QWidget *build(const PageBuildFailure &failure);
};
