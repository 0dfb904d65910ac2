#pragma once

#include "core/error/Failure.h"
#include "core/network/TransportError.h"

#include <functional>

class QWidget;

class ErrorHandler
{
public:
    ErrorHandler() = delete;

    // Turns a transport error of the shared client into the Failure shown to the user.
    static Failure handleTransportError(const TransportError &error);

    // Defined by the widget library: the modal "操作失败" dialog and the in-place view with "重试".
    static void showErrorDialog(QWidget *context, const Failure &failure);
    static QWidget *buildErrorView(const Failure &failure, std::function<void()> retry, QWidget *parent = nullptr);
};
