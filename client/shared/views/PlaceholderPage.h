#pragma once

#include <QWidget>

// A plain page that stands in for another: a page still to come (it names its route) or a page that failed to build
// (it shows the error).
class PlaceholderPage : public QWidget
{
    Q_OBJECT
public:
    PlaceholderPage(const QString &heading, const QString &detail, QWidget *parent = nullptr);

    // The stand-in for a page that is not part of the client yet.
    static PlaceholderPage *forRoute(const QString &route, const QString &pageName);
    // The standard view of a page whose construction failed.
    static PlaceholderPage *forError(const QString &error);

    QString heading() const;
    QString detail() const;
};
