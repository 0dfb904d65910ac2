/*
 * Seals and opens the sign-in token with libsodium's secretbox. seal puts a fresh random nonce in
 * front of the MAC and ciphertext, base64-encodes the whole and adds the "v1:" prefix. open undoes
 * these steps and answers nullopt at the first one that fails. initialize must have succeeded
 * before keys or nonces are drawn.
 */
#include "core/utils/TokenCrypto.h"

#include <sodium.h>

namespace {
const QString sealedPrefix = QStringLiteral("v1:");
}

bool TokenCrypto::initialize()
{
    return sodium_init() >= 0;
}

QByteArray TokenCrypto::generateKey()
{
    QByteArray key(crypto_secretbox_KEYBYTES, Qt::Uninitialized);
    crypto_secretbox_keygen(reinterpret_cast<unsigned char *>(key.data()));
    return key;
}

QString TokenCrypto::seal(const QString &plain, const QByteArray &key)
{
    Q_ASSERT(key.size() == crypto_secretbox_KEYBYTES);
    const QByteArray message = plain.toUtf8();
    // With secretbox's 24-byte nonce and 16-byte MAC, a 10-byte message gives 50 bytes, that is 68
    // base64 characters after the prefix.
    QByteArray out(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + message.size(), Qt::Uninitialized);
    auto *nonce = reinterpret_cast<unsigned char *>(out.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char *>(message.constData()),
                          static_cast<unsigned long long>(message.size()), nonce,
                          reinterpret_cast<const unsigned char *>(key.constData()));
    return sealedPrefix + QString::fromLatin1(out.toBase64());
}

std::optional<QString> TokenCrypto::open(const QString &sealed, const QByteArray &key)
{
    // A wrong-length key or a missing "v1:" prefix fails before any decoding.
    if (key.size() != crypto_secretbox_KEYBYTES || !sealed.startsWith(sealedPrefix))
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(sealed.mid(sealedPrefix.size()).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    const QByteArray &box = *decoded;
    const qsizetype overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    // Anything shorter than nonce plus MAC cannot hold a box; a box of exactly that size opens to
    // an empty string.
    if (box.size() < overhead)
        return std::nullopt;
    const auto *nonce = reinterpret_cast<const unsigned char *>(box.constData());
    QByteArray plain(box.size() - overhead, Qt::Uninitialized);
    // The MAC check fails for a different key or any altered byte, which gives nullopt instead of
    // garbled text.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(plain.data()), nonce + crypto_secretbox_NONCEBYTES,
                                   static_cast<unsigned long long>(box.size() - crypto_secretbox_NONCEBYTES), nonce,
                                   reinterpret_cast<const unsigned char *>(key.constData()))
        != 0)
        return std::nullopt;
    return QString::fromUtf8(plain);
}
