#pragma once

#include <QDebug>
#include <QString>

#include <optional>

// The only error value that crosses from repositories to state machines and pages.
// Subclasses add no fields, only a kind, so a Failure copied out of a subclass
// (into a Result, a state, a variant) still knows what it was.
class Failure
{
public:
    enum class Kind { Server, Network, Business, Storage };

    const QString &message() const { return m_message; }
    std::optional<int> code() const { return m_code; }
    Kind kind() const { return m_kind; }

    bool isServer() const { return m_kind == Kind::Server; }
    bool isNetwork() const { return m_kind == Kind::Network; }
    bool isBusiness() const { return m_kind == Kind::Business; }
    bool isStorage() const { return m_kind == Kind::Storage; }

    // Message text, so a caught Failure can be reported like any other error.
    const QString &text() const { return m_message; }

    static const char *kindName(Kind kind);

    bool operator==(const Failure &) const = default;

protected:
    Failure(Kind kind, QString message, std::optional<int> code = {})
        : m_kind(kind), m_message(std::move(message)), m_code(code)
    {
    }

private:
    Kind m_kind;
    QString m_message;
    std::optional<int> m_code;
};

class ServerFailure : public Failure
{
public:
    explicit ServerFailure(QString message, std::optional<int> code = {})
        : Failure(Kind::Server, std::move(message), code)
    {
    }
};

class NetworkFailure : public Failure
{
public:
    explicit NetworkFailure(QString message, std::optional<int> code = {})
        : Failure(Kind::Network, std::move(message), code)
    {
    }
};

class BusinessFailure : public Failure
{
public:
    explicit BusinessFailure(QString message, std::optional<int> code = {})
        : Failure(Kind::Business, std::move(message), code)
    {
    }
};

class StorageFailure : public Failure
{
public:
    explicit StorageFailure(QString message) : Failure(Kind::Storage, std::move(message)) {}
};

inline const char *Failure::kindName(Kind kind)
{
    switch (kind) {
    case Kind::Server: return "ServerFailure";
    case Kind::Network: return "NetworkFailure";
    case Kind::Business: return "BusinessFailure";
    case Kind::Storage: return "StorageFailure";
    }
    return "Failure";
}

inline QDebug operator<<(QDebug debug, const Failure &failure)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << Failure::kindName(failure.kind()) << '(' << failure.message();
    if (failure.code())
        debug << ", code " << *failure.code();
    debug << ')';
    return debug;
}
