/*
 * Lets a form set its own Tab order through event-filter nodes attached to each field. Opening an
 * address goes through a replaceable launcher that falls back to the desktop services.
 */
#include "core/utils/PlatformUtils.h"

#include <QDesktopServices>
#include <QKeyEvent>
#include <QWidget>

WindowsFocusNode::WindowsFocusNode(QWidget *field, QWidget *nextFocusNode)
    : QObject(field)
    , m_field(field)
    , m_next(nextFocusNode)
{
    field->installEventFilter(this);
}

bool WindowsFocusNode::eventFilter(QObject *watched, QEvent *event)
{
    // Both pointers are QPointer, so a deleted next field reads as null and the key keeps its
    // default handling.
    if (watched == m_field && event->type() == QEvent::KeyPress && m_next) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Shift and keypad are masked out, so Tab and Shift+Tab both match while Ctrl+Tab or
        // Alt+Tab do not.
        const auto others = key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && others == Qt::NoModifier) {
            m_next->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

WindowsFocusNode *PlatformUtils::getWindowsFocusNode(QWidget *field, QWidget *nextFocusNode)
{
    return new WindowsFocusNode(field, nextFocusNode);
}

void PlatformUtils::chainFocus(std::initializer_list<QWidget *> fields)
{
    QWidget *next = nullptr;
    // Built from the last field backwards, each node given the field after it.
    for (auto it = std::rbegin(fields); it != std::rend(fields); ++it) {
        getWindowsFocusNode(*it, next);
        next = *it;
    }
}

namespace {
PlatformUtils::UrlLauncher &customLauncher()
{
    static PlatformUtils::UrlLauncher launcher;
    return launcher;
}
} // namespace

bool PlatformUtils::canLaunchUrl(const QUrl &url)
{
    if (!url.isValid() || url.isRelative())
        return false;
    const QString scheme = url.scheme().toLower();
    // "http:foo" parses with a scheme but no host, so it is refused.
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    return scheme == QLatin1String("mailto") || scheme == QLatin1String("tel");
}

bool PlatformUtils::launchUrl(const QUrl &url)
{
    if (customLauncher())
        return customLauncher()(url);
    return QDesktopServices::openUrl(url);
}

void PlatformUtils::setUrlLauncher(UrlLauncher launcher)
{
    customLauncher() = std::move(launcher);
}
