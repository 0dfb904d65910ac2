#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class QStackedWidget;
class QWidget;

// Named routes over the main window's page stack. A route maps to a factory that builds its page from the
// argument; a factory that throws (a wrong argument type, a broken page) yields the error placeholder instead of a
// crash. Pages find the navigator of their window with Navigator::of(this).
class Navigator : public QObject
{
    Q_OBJECT
public:
    using Factory = std::function<QWidget *(const QVariant &argument)>;

    explicit Navigator(QStackedWidget *stack, QObject *parent = nullptr);

    void define(const QString &route, Factory factory);
    bool hasRoute(const QString &route) const;

    // Builds the route's page and puts it on top.
    QWidget *push(const QString &route, const QVariant &argument = {});
    // Builds the route's page in place of the top page.
    QWidget *replace(const QString &route, const QVariant &argument = {});
    // Replaces `page` only while it is still on the stack (a page replacing itself after an asynchronous step);
    // returns nullptr when it is gone.
    QWidget *replacePage(QWidget *page, const QString &route, const QVariant &argument = {});
    // Replaces the topmost view: when dialogs are open over the pages they are closed and the route's page goes on
    // top of the page beneath them; otherwise the top page is replaced.
    QWidget *replaceTop(const QString &route, const QVariant &argument = {});
    // Removes the top page unless it is the last one.
    bool pop();

    QWidget *currentPage() const;
    QString currentRoute() const;
    QStringList routeStack() const;
    bool contains(const QWidget *page) const;
    int depth() const;

    static QString routeOf(const QWidget *page);
    // The navigator of the window that holds `widget` (pages, and dialogs opened over them).
    static Navigator *of(const QWidget *widget);

signals:
    void currentPageChanged(const QString &route, QWidget *page);

private:
    QWidget *_build(const QString &route, const QVariant &argument, const char *how);
    QWidget *_insertAt(int index, QWidget *page);
    void _announce();

    QStackedWidget *m_stack;
    QHash<QString, Factory> m_routes;
};
