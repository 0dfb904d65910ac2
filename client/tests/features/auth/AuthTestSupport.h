#pragma once

// Helpers shared by the auth tests of the core library: throw-away local storage, tokens with a chosen payload and
// the console lines of the token reader.

#include "core/bloc/Bloc.h"
#include "core/network/ApiClient.h"
#include "core/network/ApiConfig.h"
#include "core/utils/StorageUtils.h"
#include "core/utils/TaskUtils.h"

#include <QByteArray>
#include <QMutex>
#include <QStringList>
#include <QTemporaryDir>

#include <QCoroSignal>
#include <QCoroTask>
#include <QEventLoop>

#include <algorithm>
#include <exception>
#include <optional>

namespace AuthTest {

// Runs a task to its end in a nested event loop and hands back its value, or rethrows its exception.
template<typename T>
T await(QCoro::Task<T> task)
{
    return TaskUtils::waitFor(std::move(task));
}

// Local storage on a fresh temporary directory, opened, for as long as the object lives.
class TempStore
{
public:
    TempStore()
    {
        if (!m_dir.isValid())
            return;
        StorageUtils::setRootForTesting(m_dir.path());
        StorageUtils::resetForTesting();
        try {
            TaskUtils::waitFor(StorageUtils::init());
            m_ok = true;
        } catch (...) {
        }
    }
    ~TempStore()
    {
        StorageUtils::resetForTesting();
        StorageUtils::setRootForTesting(QString());
    }
    bool isValid() const { return m_ok; }

private:
    QTemporaryDir m_dir;
    bool m_ok = false;
};

inline QString tokenWithPayload(const QByteArray &payloadJson)
{
    const auto encoding = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;
    const QByteArray header = QByteArray(R"({"alg":"HS256","typ":"JWT"})").toBase64(encoding);
    return QString::fromLatin1(header + '.' + payloadJson.toBase64(encoding) + ".c2lnbmF0dXJl");
}

// A complete, readable payload; `phone` empty leaves the claim out.
inline QByteArray userPayload(const QString &phone = QStringLiteral("13800138000"), qint64 id = 7)
{
    QString text = QStringLiteral(R"({"id":%1,"userName":"用户8000","gold":5,"points":12,"sub":"%2",)"
                                  R"("iat":1750000000,"exp":1750604800)")
                       .arg(id)
                       .arg(phone.isEmpty() ? QStringLiteral("u%1").arg(id) : phone);
    if (!phone.isEmpty())
        text += QStringLiteral(R"(,"phone":"%1")").arg(phone);
    return (text + QLatin1Char('}')).toUtf8();
}

inline QStringList &consoleLines()
{
    static QStringList lines;
    return lines;
}

inline QMutex &consoleMutex()
{
    static QMutex mutex;
    return mutex;
}

// Collects the lines written through Qt's message handler while alive.
class Console
{
public:
    Console()
    {
        QMutexLocker lock(&consoleMutex());
        consoleLines().clear();
        m_previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &message) {
            QMutexLocker lock(&consoleMutex());
            consoleLines().append(message);
        });
    }
    ~Console() { qInstallMessageHandler(m_previous); }

    QStringList lines() const
    {
        QMutexLocker lock(&consoleMutex());
        return consoleLines();
    }
    bool contains(const QString &fragment) const
    {
        const QStringList all = lines();
        return std::any_of(all.begin(), all.end(), [&](const QString &line) { return line.contains(fragment); });
    }

private:
    QtMessageHandler m_previous = nullptr;
};

// Holds every countdown step of a state machine until the test releases them (tick) or lets them all pass (run).
class ManualTicker : public QObject
{
    Q_OBJECT
public:
    BlocBase::Delay delay()
    {
        return [this](std::chrono::milliseconds) -> QCoro::Task<void> {
            if (m_running)
                co_return;
            ++m_waiting;
            co_await qCoro(this, &ManualTicker::fired);
        };
    }
    int waiting() const { return m_waiting; }
    void tick()
    {
        m_waiting = 0;
        emit fired();
    }
    // From now on steps do not wait at all; releases those waiting.
    void run()
    {
        m_running = true;
        tick();
    }

signals:
    void fired();

private:
    int m_waiting = 0;
    bool m_running = false;
};

} // namespace AuthTest
