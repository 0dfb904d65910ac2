/*
 * Opens each dialog application-modal without blocking and passes it to one process-wide observer
 * that can be set or cleared.
 */
#include "shared/views/DialogHook.h"

#include <QDialog>

namespace {
DialogHook::Observer &observer()
{
    static DialogHook::Observer instance;
    return instance;
}
} // namespace

void DialogHook::open(QDialog *dialog)
{
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    if (observer())
        observer()(dialog);
}

void DialogHook::setObserver(Observer newObserver)
{
    observer() = std::move(newObserver);
}
