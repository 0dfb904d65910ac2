#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// Reads the payload (middle part) of a JWT as a JSON object. Neither signature nor
// expiry is checked here.
class TokenPayload
{
public:
    enum class Error {
        None,
        Empty,          // the token is the empty text
        NotThreeParts,  // not exactly three "."-separated parts
        Base64,         // the payload part is not base64url
        Utf8,           // the decoded bytes are not strict UTF-8
        Json,           // the text is not JSON
        NotObject,      // the JSON is not an object
    };

    struct Outcome
    {
        std::optional<QJsonObject> payload;
        Error error = Error::None;
        QString errorMessage;  // technical detail for the console

        bool isFormatError() const { return error == Error::Base64 || error == Error::Utf8 || error == Error::Json || error == Error::NotObject; }
    };

    static Outcome read(const QString &token);

    // Step of the reading exposed for tests: "-"→"+", "_"→"/", padded with "=" to a multiple of 4.
    static QByteArray toPaddedBase64(const QString &part);
};
