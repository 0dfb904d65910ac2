#pragma once

#include <functional>

class QDialog;

// Every dialog of the application is opened through here, never with exec(): dialogs are modal but the caller does
// not block, so a GUI test can find an open dialog and answer it. Tests may also register an observer that sees
// each dialog as it opens.
class DialogHook
{
public:
    DialogHook() = delete;

    using Observer = std::function<void(QDialog *)>;

    // Shows `dialog` application-modal and returns at once; the dialog reports its end with QDialog::finished.
    static void open(QDialog *dialog);
    // An empty function removes the observer.
    static void setObserver(Observer observer);
};
