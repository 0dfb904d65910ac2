#include "Token.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <vector>

using namespace brindlow::service;

namespace {

const std::string kSecret = "0123456789abcdef0123456789abcdef";

TokenClaims sampleClaims()
{
    TokenClaims claims;
    claims.id = 42;
    claims.userName = "用户0001";
    claims.phone = "13800000001";
    claims.gold = 5;
    claims.points = 7;
    claims.issuedAt = 1'700'000'000;
    claims.expiresAt = 1'700'000'000 + 3600;
    return claims;
}

nlohmann::json payloadOf(const std::string& token)
{
    const auto first = token.find('.');
    const auto second = token.find('.', first + 1);
    return nlohmann::json::parse(*base64UrlDecode(token.substr(first + 1, second - first - 1)));
}

} // namespace

TEST(Token, CarriesExactlyTheClaimsTheClientReads)
{
    const std::string token = TokenSigner(kSecret).sign(sampleClaims());
    const auto payload = payloadOf(token);
    const nlohmann::json expected{{"id", 42},     {"userName", "用户0001"}, {"phone", "13800000001"},
                                  {"gold", 5},    {"points", 7},           {"sub", "42"},
                                  {"iat", 1700000000}, {"exp", 1700003600}};
    EXPECT_EQ(payload, expected);

    TokenClaims noPhone = sampleClaims();
    noPhone.phone.reset();
    EXPECT_FALSE(payloadOf(TokenSigner(kSecret).sign(noPhone)).contains("phone"));
}

TEST(Token, VerifiesSignatureAndExpiry)
{
    const TokenSigner signer(kSecret);
    const std::string token = signer.sign(sampleClaims());

    const VerifiedToken ok = signer.verify(token, 1'700'000'100);
    EXPECT_EQ(ok.check, TokenCheck::valid);
    EXPECT_EQ(ok.userId, 42);

    EXPECT_EQ(signer.verify(token, 1'700'003'600).check, TokenCheck::expired);
    EXPECT_EQ(TokenSigner("another-secret-of-enough-length").verify(token, 1'700'000'100).check,
              TokenCheck::badSignature);
}

TEST(Token, RefusesTamperedAndForeignTokens)
{
    const TokenSigner signer(kSecret);
    const std::string token = signer.sign(sampleClaims());
    const auto first = token.find('.');
    const auto second = token.find('.', first + 1);

    // Same signature, payload claiming another user.
    nlohmann::json forged = payloadOf(token);
    forged["id"] = 1;
    const std::string tampered =
        token.substr(0, first + 1) + base64UrlEncode(forged.dump()) + token.substr(second);
    EXPECT_NE(signer.verify(tampered, 1'700'000'100).check, TokenCheck::valid);

    // "alg": "none" with an empty signature.
    const std::string unsigned_ = base64UrlEncode(R"({"alg":"none","typ":"JWT"})") + "."
                                  + token.substr(first + 1, second - first - 1) + ".";
    EXPECT_NE(signer.verify(unsigned_, 1'700'000'100).check, TokenCheck::valid);

    for (const std::string& bad : std::vector<std::string>{"", "abc", "a.b", "a.b.c.d", "...", token + "x"})
        EXPECT_NE(signer.verify(bad, 1'700'000'100).check, TokenCheck::valid) << bad;
}

TEST(Token, RefusesShortSecret)
{
    EXPECT_THROW(TokenSigner("short"), std::invalid_argument);
}

TEST(Token, Base64UrlRoundTripAndStrictDecoding)
{
    for (const std::string& bytes : {std::string(), std::string("f"), std::string("fo"), std::string("foo"),
                                    std::string("\xff\xfe\x00\x01", 4)}) {
        EXPECT_EQ(base64UrlDecode(base64UrlEncode(bytes)), bytes);
    }
    EXPECT_EQ(base64UrlDecode("Zm9v"), "foo");
    EXPECT_FALSE(base64UrlDecode("Zm9v=").has_value()) << "no padding in tokens";
    EXPECT_FALSE(base64UrlDecode("Zm+v").has_value()) << "only the URL alphabet";
    EXPECT_FALSE(base64UrlDecode("Zg1").has_value()) << "non-zero leftover bits";
    EXPECT_FALSE(base64UrlDecode("Z").has_value());
}
