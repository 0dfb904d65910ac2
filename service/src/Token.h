#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brindlow::service {

// Exactly the claims the client reads from the sign-in token.
struct TokenClaims {
    std::int64_t id = 0;
    std::string userName;
    std::optional<std::string> phone;
    std::int64_t gold = 0;
    std::int64_t points = 0;
    std::int64_t issuedAt = 0;  // "iat", seconds
    std::int64_t expiresAt = 0; // "exp", seconds
};

enum class TokenCheck { valid, malformed, badSignature, expired };

struct VerifiedToken {
    TokenCheck check = TokenCheck::malformed;
    std::int64_t userId = 0;
};

// JWT signed with HMAC-SHA256.
class TokenSigner {
public:
    explicit TokenSigner(std::string secret);

    std::string sign(const TokenClaims& claims) const;
    // Checks the header, the signature (in constant time) and "exp" against nowSeconds.
    VerifiedToken verify(std::string_view token, std::int64_t nowSeconds) const;

private:
    std::string m_secret;
};

std::string base64UrlEncode(std::string_view bytes);
std::optional<std::string> base64UrlDecode(std::string_view text);
std::string hmacSha256(std::string_view key, std::string_view message);
std::string toHex(std::string_view bytes);

} // namespace brindlow::service
