#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <initializer_list>

class QWidget;

// Moves the focus to a chosen next field when Tab is pressed in the field it watches. Shift+Tab moves forward too:
// the order of a form is the chain, not the widget order. Lives as long as its field.
class WindowsFocusNode : public QObject
{
    Q_OBJECT
public:
    WindowsFocusNode(QWidget *field, QWidget *nextFocusNode);

    QWidget *field() const { return m_field; }
    QWidget *nextFocusNode() const { return m_next; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_field;
    QPointer<QWidget> m_next;
};

class PlatformUtils
{
public:
    PlatformUtils() = delete;

    // Watches `field`; with a `nextFocusNode`, a Tab or Shift+Tab key-down in the field focuses it and is consumed.
    // Without one, every key keeps its default handling.
    static WindowsFocusNode *getWindowsFocusNode(QWidget *field, QWidget *nextFocusNode = nullptr);

    // Chains the fields in order: Tab in each moves to the next one; the last keeps the default handling.
    static void chainFocus(std::initializer_list<QWidget *> fields);

    // Opening an address in the system browser. Tests replace the launcher so that no browser starts.
    using UrlLauncher = std::function<bool(const QUrl &)>;
    // Whether the system can open the address at all (a well-formed http, https, mailto or tel address).
    static bool canLaunchUrl(const QUrl &url);
    // Opens the address; false when that failed.
    static bool launchUrl(const QUrl &url);
    // An empty function restores QDesktopServices.
    static void setUrlLauncher(UrlLauncher launcher);
};
