#pragma once

#include <QString>

#include <exception>
#include <string>

// An error that is neither a transport error nor a Failure: an unreadable answer,
// a fault of the local store. Repositories turn its message() into a Failure.
class AppException : public std::exception
{
public:
    explicit AppException(QString message) : m_message(std::move(message)), m_utf8(m_message.toStdString()) {}

    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_message;
    std::string m_utf8;
};

// The answer's body could not be read as the expected envelope or record.
class FormatException : public AppException
{
public:
    using AppException::AppException;
};

// A read or write of the local store failed.
class StorageException : public AppException
{
public:
    using AppException::AppException;
};
