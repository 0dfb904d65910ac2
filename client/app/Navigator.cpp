/*
 * Maps route names to page factories and keeps pages as widgets of a QStackedWidget whose order is
 * the history, the last widget on top. push, replace, replacePage and pop change the stack, then
 * _announce shows the top page and emits currentPageChanged. _build runs the factory, tags the
 * page with its route and turns any failure into a view from ErrorViewHook, so navigation always
 * yields a widget. The constructor tags the stack and its window with the navigator so that of()
 * finds it by walking up the parents.
 */
#include "app/Navigator.h"

#include "app/ErrorViewHook.h"

#include <QApplication>
#include <QDialog>
#include <QStackedWidget>

#include <exception>

namespace {
// The same property name is set by hand on the splash screen by the application root.
constexpr const char *kRouteProperty = "brindlowRoute";
constexpr const char *kNavigatorProperty = "brindlowNavigator";
} // namespace

Navigator::Navigator(QStackedWidget *stack, QObject *parent)
    : QObject(parent)
    , m_stack(stack)
{
    // Stored as a QObject pointer inside a QVariant; of() reads it back and casts it.
    m_stack->setProperty(kNavigatorProperty, QVariant::fromValue<QObject *>(this));
    if (QWidget *window = m_stack->window())
        window->setProperty(kNavigatorProperty, QVariant::fromValue<QObject *>(this));
}

void Navigator::define(const QString &route, Factory factory)
{
    // QHash::insert replaces any factory already defined for the same route.
    m_routes.insert(route, std::move(factory));
}

bool Navigator::hasRoute(const QString &route) const
{
    return m_routes.contains(route);
}

QWidget *Navigator::_build(const QString &route, const QVariant &argument, const char *how)
{
    QString error;
    const auto it = m_routes.constFind(route);
    if (it == m_routes.constEnd()) {
        error = QStringLiteral("未知的路由 %1").arg(route);
    } else {
        try {
            // A factory that returns nullptr counts as a failure rather than a page.
            if (QWidget *page = (*it)(argument)) {
                page->setProperty(kRouteProperty, route);
                return page;
            }
            error = QStringLiteral("路由 %1 没有生成页面").arg(route);
        } catch (const RouteArgumentError &e) {
            error = e.message();
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        } catch (...) {
            error = QStringLiteral("路由 %1 的页面构建时发生未知错误").arg(route);
        }
    }
    // Example of the trace: "while building route /account/edit (push, argument: int); page stack:
    // [/, /dashboard]"; the stack is read before the failed page is added.
    const QString argumentType
        = argument.isValid() ? QString::fromLatin1(argument.metaType().name()) : QStringLiteral("none");
    PageBuildFailure failure{error,
                             QStringLiteral("while building route %1 (%2, argument: %3); page stack: [%4]")
                                 .arg(route, QLatin1String(how), argumentType, routeStack().join(u", "))};
    QWidget *placeholder = ErrorViewHook::build(failure);
    // The error view carries the route like a real page, so routeStack and currentRoute still
    // report it.
    placeholder->setProperty(kRouteProperty, route);
    return placeholder;
}

QWidget *Navigator::_insertAt(int index, QWidget *page)
{
    m_stack->insertWidget(index, page);
    return page;
}

void Navigator::_announce()
{
    if (QWidget *page = currentPage()) {
        // insertWidget does not change the shown widget, so the top page is made current here.
        m_stack->setCurrentWidget(page);
        emit currentPageChanged(routeOf(page), page);
    }
}

QWidget *Navigator::push(const QString &route, const QVariant &argument)
{
    QWidget *page = _build(route, argument, "push");
    // Inserting at count appends, putting the page on top.
    _insertAt(m_stack->count(), page);
    _announce();
    return page;
}

QWidget *Navigator::replace(const QString &route, const QVariant &argument)
{
    // On an empty stack there is nothing to replace, so the page is pushed.
    QWidget *old = currentPage();
    if (!old)
        return push(route, argument);
    return replacePage(old, route, argument);
}

QWidget *Navigator::replacePage(QWidget *page, const QString &route, const QVariant &argument)
{
    // A page already removed gets nothing built at all.
    if (!contains(page))
        return nullptr;
    QWidget *next = _build(route, argument, "replace");
    // The factory may have run arbitrary code; the page may be gone by now.
    const int index = m_stack->indexOf(page);
    if (index < 0) {
        // The built page never reached the stack, so it is deleted here.
        delete next;
        return nullptr;
    }
    // The new page is inserted after the old one and the old one removed, so it takes the old
    // index: [/, /a, /b] with /a replaced becomes [/, new, /b], and the top stays /b.
    _insertAt(index + 1, next);
    m_stack->removeWidget(page);
    // deleteLater, since the replaced page may be the caller, replacing itself from its own slot.
    page->deleteLater();
    _announce();
    return next;
}

QWidget *Navigator::replaceTop(const QString &route, const QVariant &argument)
{
    // Each visible dialog whose parent lies in this window is rejected; when any was, the page
    // beneath them is kept and the new page is pushed over it.
    bool closedDialog = false;
    const QWidget *window = m_stack->window();
    for (QWidget *top : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<QDialog *>(top);
        if (dialog && dialog->isVisible() && dialog->parentWidget() && dialog->parentWidget()->window() == window) {
            dialog->reject();
            closedDialog = true;
        }
    }
    return closedDialog ? push(route, argument) : replace(route, argument);
}

bool Navigator::pop()
{
    // The bottom page is never removed, so the stack is never emptied by pop.
    if (m_stack->count() <= 1)
        return false;
    QWidget *top = currentPage();
    m_stack->removeWidget(top);
    // Deleted later, since the popped page may be calling pop from its own handler.
    top->deleteLater();
    _announce();
    return true;
}

QWidget *Navigator::currentPage() const
{
    // The stack's order is the route order: the last widget is the top page.
    return m_stack->count() ? m_stack->widget(m_stack->count() - 1) : nullptr;
}

QString Navigator::currentRoute() const
{
    return routeOf(currentPage());
}

QStringList Navigator::routeStack() const
{
    QStringList routes;
    for (int i = 0; i < m_stack->count(); ++i)
        routes << routeOf(m_stack->widget(i));
    return routes;
}

bool Navigator::contains(const QWidget *page) const
{
    // A null page is never contained; indexOf takes a non-const pointer, hence the cast.
    return page && m_stack->indexOf(const_cast<QWidget *>(page)) >= 0;
}

int Navigator::depth() const
{
    return m_stack->count();
}

QString Navigator::routeOf(const QWidget *page)
{
    // A widget not built by the navigator has no route property and yields an empty string.
    return page ? page->property(kRouteProperty).toString() : QString();
}

Navigator *Navigator::of(const QWidget *widget)
{
    // Walks up the parents; a dialog parented to a page reaches the window, which carries the
    // property.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *nav = qobject_cast<Navigator *>(w->property(kNavigatorProperty).value<QObject *>()))
            return nav;
    }
    return nullptr;
}
