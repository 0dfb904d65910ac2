#pragma once

class OverlayDialog;
class QWidget;

// Tells the user that the service no longer accepts this client version and offers the web site.
// A click outside does not close it; both buttons do.
class UpgradeDialog
{
public:
    UpgradeDialog() = delete;

    static OverlayDialog *open(QWidget *context);
};
