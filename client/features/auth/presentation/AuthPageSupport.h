#pragma once

#include <QWidget>

class AuthBloc;
class QPushButton;

namespace AuthPageSupport {

// The running application's AuthBloc, unless a page was given one.
AuthBloc &blocOr(AuthBloc *bloc);

// Whether a page should react to auth states: it is the top page of its navigator (a page covered by another page
// leaves the reaction to the page the user is looking at), or it is not on any navigator.
bool isTopPage(const QWidget *page);

// The blue submit button (48 high) with a small white progress ring that replaces the caption while busy.
QPushButton *submitButton(const QString &caption, QWidget *parent);
void setSubmitBusy(QPushButton *button, const QString &caption, bool busy);

} // namespace AuthPageSupport
