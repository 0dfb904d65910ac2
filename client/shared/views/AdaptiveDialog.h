#pragma once

#include "shared/views/OverlayDialog.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// One button of an AdaptiveDialog. Without `onPressed` the button is disabled. The action receives the dialog and
// must close it itself (OverlayDialog::closeWith / dismiss): pressing a button never closes the dialog on its own.
struct AdaptiveDialogAction
{
    QString label;
    std::function<void(OverlayDialog &)> onPressed;
    bool isDestructive = false;
};

// The confirmation dialog with a row of action buttons, at most 368×756. A click outside closes it without a value.
class AdaptiveDialog
{
public:
    AdaptiveDialog() = delete;

    using ClosedCallback = std::function<void(std::optional<QVariant> value)>;

    // Opens the dialog and returns at once; `onClosed` receives the value the dialog was closed with, or none.
    // `content` is reparented into the dialog.
    static OverlayDialog *show(QWidget *context, const QString &title, QWidget *content,
                               const QList<AdaptiveDialogAction> &actions, ClosedCallback onClosed = {});

    // The same for coroutines: completes when the dialog closes.
    static QCoro::Task<std::optional<QVariant>> showAsync(QWidget *context, const QString &title, QWidget *content,
                                                          const QList<AdaptiveDialogAction> &actions);

    // A one-line text content in body style.
    static QWidget *textContent(const QString &text);
};
