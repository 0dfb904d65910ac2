#pragma once

#include "core/network/LogInterceptor.h"

#include <QStringList>

// Collects LogInterceptor's lines while alive, instead of writing them to the console.
class LogCapture
{
public:
    LogCapture()
    {
        LogInterceptor::setSink([this](const QString &line) { m_lines << line; });
    }
    ~LogCapture() { LogInterceptor::setSink({}); }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    const QStringList &lines() const { return m_lines; }
    QString text() const { return m_lines.join(QLatin1Char('\n')); }
    void clear() { m_lines.clear(); }

private:
    QStringList m_lines;
};
