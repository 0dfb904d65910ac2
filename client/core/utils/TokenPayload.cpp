/*
 * Decodes the middle part of a JWT into a JSON object. The checks run in a fixed order: empty
 * text, part count, base64url, UTF-8, JSON, object. Reading stops at the first failure and reports
 * its Error code and a console message.
 */
#include "core/utils/TokenPayload.h"

#include <QJsonDocument>
#include <QStringDecoder>

QByteArray TokenPayload::toPaddedBase64(const QString &part)
{
    QByteArray text = part.toLatin1();
    text.replace('-', '+').replace('_', '/');
    // "eyJhIjoxfQ" has 10 characters, so two "=" are appended to reach 12.
    while (text.size() % 4 != 0)
        text.append('=');
    return text;
}

TokenPayload::Outcome TokenPayload::read(const QString &token)
{
    Outcome outcome;
    if (token.isEmpty()) {
        outcome.error = Error::Empty;
        outcome.errorMessage = QStringLiteral("token为空");
        return outcome;
    }
    // Empty parts are kept, so "a..c" passes this check with an empty middle part while "a.b.c.d"
    // fails here.
    const QStringList parts = token.split(QLatin1Char('.'));
    if (parts.size() != 3) {
        outcome.error = Error::NotThreeParts;
        outcome.errorMessage = QStringLiteral("token不是三段");
        return outcome;
    }

    const QString &part = parts.at(1);
    // Characters outside Latin-1 cannot be base64; toLatin1 would silently turn them into '?'.
    bool latin1 = true;
    // Any character at or above 0x80 makes the part count as a Base64 error without decoding.
    for (const QChar c : part)
        latin1 = latin1 && c.unicode() < 0x80;
    const auto bytes = latin1 ? QByteArray::fromBase64Encoding(toPaddedBase64(part), QByteArray::AbortOnBase64DecodingErrors)
                              : QByteArray::FromBase64Result{QByteArray(), QByteArray::Base64DecodingStatus::IllegalCharacter};
    if (!bytes) {
        outcome.error = Error::Base64;
        outcome.errorMessage = QStringLiteral("Invalid base64 data");
        return outcome;
    }

    // Stateless decoding with hasError reports malformed UTF-8 as Utf8 instead of letting it
    // through as replacement characters.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(*bytes);
    if (decoder.hasError()) {
        outcome.error = Error::Utf8;
        outcome.errorMessage = QStringLiteral("Invalid UTF-8 data");
        return outcome;
    }

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        outcome.error = Error::Json;
        outcome.errorMessage = parseError.errorString();
        return outcome;
    }
    // Valid JSON that is not an object, such as "[1]", reaches here and is reported as NotObject.
    if (!document.isObject()) {
        outcome.error = Error::NotObject;
        outcome.errorMessage = QStringLiteral("payload is not a JSON object");
        return outcome;
    }
    outcome.payload = document.object();
    return outcome;
}
