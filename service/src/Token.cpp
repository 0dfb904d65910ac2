/*
 * Issues and checks compact HS256 tokens of three base64url parts joined by dots. sign encodes a
 * fixed header and a JSON payload of the claims, then appends an HMAC-SHA256 of "header.payload"
 * made with the secret. verify accepts only exactly two dots and the identical header. It compares
 * a recomputed signature in constant time, and only after that decodes the payload and checks its
 * integer id and exp. The base64url, HMAC and hex helpers are also used by Server.cpp to write the
 * generated secret and to derive the verification-code key.
 */
#include "Token.h"

#include <nlohmann/json.hpp>
#include <sodium.h>

#include <array>
#include <cstdint>
#include <stdexcept>

namespace brindlow::service {

std::string base64UrlEncode(std::string_view bytes)
{
    // The encoded-length macro counts the terminating NUL. The resize below trims the string to
    // the characters actually written.
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    out.resize(std::char_traits<char>::length(out.c_str()));
    return out;
}

// Decodes unpadded base64url strictly. A length of 4n+1 cannot come from any byte string and is
// refused, as is any character outside the 64-symbol URL-safe alphabet.
std::optional<std::string> base64UrlDecode(std::string_view text)
{
    // Tokens are public data, so a plain table decoder will do (libsodium's constant-time one
    // showed up in profiles of the signed-in path).
    static const auto table = [] {
        std::array<signed char, 256> t{};
        t.fill(-1);
        const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
        for (int i = 0; i < 64; ++i)
            t[static_cast<unsigned char>(alphabet[i])] = static_cast<signed char>(i);
        return t;
    }();
    if (text.size() % 4 == 1)
        return std::nullopt;
    std::string out;
    out.reserve(text.size() * 3 / 4);
    std::uint32_t buffer = 0;
    int bits = 0;
    for (char c : text) {
        const int value = table[static_cast<unsigned char>(c)];
        if (value < 0)
            return std::nullopt;
        // Only the low bits+8 bits of buffer are ever read, so older bits shifted out of the
        // 32-bit value do not matter.
        buffer = (buffer << 6) | std::uint32_t(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(char((buffer >> bits) & 0xFF));
        }
    }
    // Leftover bits must be zero, so every token has exactly one spelling.
    if (bits > 0 && (buffer & ((1u << bits) - 1)) != 0)
        return std::nullopt;
    return out;
}

std::string hmacSha256(std::string_view key, std::string_view message)
{
    // libsodium's HMAC-SHA256 (any key length): no per-call algorithm lookup, which matters on
    // the path of every signed-in request.
    crypto_auth_hmacsha256_state state;
    unsigned char digest[crypto_auth_hmacsha256_BYTES];
    crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(key.data()), key.size());
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(message.data()), message.size());
    crypto_auth_hmacsha256_final(&state, digest);
    // The keyed state is wiped before returning. Only the 32-byte digest leaves the function.
    sodium_memzero(&state, sizeof state);
    return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

std::string toHex(std::string_view bytes)
{
    // Each byte becomes two lowercase digits, high nibble first; 0xAB becomes "ab".
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 0xF]);
    }
    return out;
}

TokenSigner::TokenSigner(std::string secret)
    : m_secret(std::move(secret))
{
    // This is the same 16-byte minimum that the --token-secret option enforces.
    if (m_secret.size() < 16)
        throw std::invalid_argument("the token secret must be at least 16 bytes");
}

namespace {

const std::string& headerSegment()
{
    // Encoded once; verify compares incoming headers against this exact text.
    static const std::string header = base64UrlEncode(R"({"alg":"HS256","typ":"JWT"})");
    return header;
}

} // namespace

std::string TokenSigner::sign(const TokenClaims& claims) const
{
    const std::string& header = headerSegment();
    // "sub" repeats the id as a string. "phone" is added only when the claims carry one.
    nlohmann::json payload{{"id", claims.id},     {"userName", claims.userName}, {"gold", claims.gold},
                           {"points", claims.points}, {"sub", std::to_string(claims.id)},
                           {"iat", claims.issuedAt}, {"exp", claims.expiresAt}};
    if (claims.phone)
        payload["phone"] = *claims.phone;
    std::string signingInput = header + "." + base64UrlEncode(payload.dump());
    const std::string signature = base64UrlEncode(hmacSha256(m_secret, signingInput));
    return signingInput + "." + signature;
}

VerifiedToken TokenSigner::verify(std::string_view token, std::int64_t nowSeconds) const
{
    VerifiedToken result;
    const auto firstDot = token.find('.');
    // A token must have exactly two dots. A third dot, or fewer than two, returns the result
    // unchanged from its default.
    const auto secondDot = firstDot == std::string_view::npos ? firstDot : token.find('.', firstDot + 1);
    if (secondDot == std::string_view::npos || token.find('.', secondDot + 1) != std::string_view::npos)
        return result;

    // Only the header this service issues is accepted: a token may not choose its own algorithm
    // ("none" included).
    if (token.substr(0, firstDot) != headerSegment())
        return result;

    // The signature covers the header and payload text exactly as received, so any change to
    // either part fails the check.
    const std::string expected = base64UrlEncode(hmacSha256(m_secret, token.substr(0, secondDot)));
    const std::string_view signature = token.substr(secondDot + 1);
    // The lengths are compared first because sodium_memcmp needs equal sizes. The content
    // comparison itself takes constant time.
    if (signature.size() != expected.size()
        || sodium_memcmp(signature.data(), expected.data(), expected.size()) != 0) {
        result.check = TokenCheck::badSignature;
        return result;
    }

    // The payload is decoded and parsed only for tokens whose signature matches.
    const auto payloadJson = base64UrlDecode(token.substr(firstDot + 1, secondDot - firstDot - 1));
    if (!payloadJson)
        return result;
    const auto payload = nlohmann::json::parse(*payloadJson, nullptr, false);
    if (!payload.is_object())
        return result;
    const auto id = payload.find("id");
    const auto exp = payload.find("exp");
    if (id == payload.end() || !id->is_number_integer() || exp == payload.end() || !exp->is_number_integer())
        return result;
    // A token expires at its exp second itself; with exp 1000 and now 1000 it is already expired.
    if (exp->get<std::int64_t>() <= nowSeconds) {
        result.check = TokenCheck::expired;
        return result;
    }
    result.check = TokenCheck::valid;
    result.userId = id->get<std::int64_t>();
    return result;
}

} // namespace brindlow::service
