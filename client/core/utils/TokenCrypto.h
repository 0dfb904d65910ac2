#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Seals the sign-in token with libsodium's secretbox under a 32-byte key.
class TokenCrypto
{
public:
    TokenCrypto() = delete;

    static constexpr int keySize = 32;

    static bool initialize();  // sodium_init; false when the library cannot start
    static QByteArray generateKey();

    // "v1:" followed by base64(nonce ‖ ciphertext).
    static QString seal(const QString &plain, const QByteArray &key);
    // Absent when the text was not sealed with this key (key lost, file edited).
    static std::optional<QString> open(const QString &sealed, const QByteArray &key);
};
