#include "ApiError.h"
#include "Clock.h"
#include "TempDatabase.h"
#include "VerificationCodes.h"

#include <gtest/gtest.h>

#include <regex>

using namespace brindlow::service;

namespace {

class VerificationCodesTest : public ::testing::Test {
protected:
    std::string issue(const std::string& target, const std::string& purpose = CodePurpose::login,
                      const std::string& address = "127.0.0.1")
    {
        return temp.db->write([&](soci::session& sql) { return codes.issue(sql, target, purpose, address); });
    }
    CodeCheck consume(const std::string& target, const std::string& code,
                      const std::string& purpose = CodePurpose::login)
    {
        return temp.db->write([&](soci::session& sql) { return codes.consume(sql, target, purpose, code); });
    }
    int issueRefusalCode(const std::string& target, const std::string& address = "127.0.0.1")
    {
        try {
            issue(target, CodePurpose::login, address);
        } catch (const ApiError& e) {
            return e.code();
        }
        return Code::ok;
    }
    static std::string otherThan(const std::string& code) { return code == "000000" ? "000001" : "000000"; }

    TempDatabase temp;
    ManualClock clock;
    VerificationCodes codes{*temp.db, clock, "unit-test-hash-key"};
};

} // namespace

TEST_F(VerificationCodesTest, CodeIsSixDigitsStoredOnlyAsHash)
{
    const std::string code = issue("13800000001");
    EXPECT_TRUE(std::regex_match(code, std::regex("^[0-9]{6}$")));
    const std::string stored = temp.db->read([](soci::session& sql) {
        std::string hash;
        sql << "SELECT code_hash FROM verification_codes", soci::into(hash);
        return hash;
    });
    EXPECT_EQ(stored.find(code), std::string::npos);
    EXPECT_EQ(stored.size(), 64u);
}

TEST_F(VerificationCodesTest, AcceptedOnceOnlyAndOnlyForItsPurposeAndTarget)
{
    const std::string code = issue("13800000001");
    EXPECT_EQ(consume("13800000002", code), CodeCheck::noValidCode);
    EXPECT_EQ(consume("13800000001", code, CodePurpose::registration), CodeCheck::noValidCode);
    EXPECT_EQ(consume("13800000001", code), CodeCheck::accepted);
    EXPECT_EQ(consume("13800000001", code), CodeCheck::noValidCode);
}

TEST_F(VerificationCodesTest, ExpiresAfterFiveMinutes)
{
    const std::string code = issue("13800000001");
    clock.advanceMillis(5 * 60 * 1000 - 1);
    const std::string second = issue("13800000002");
    clock.advanceMillis(1);
    EXPECT_EQ(consume("13800000001", code), CodeCheck::noValidCode);
    EXPECT_EQ(consume("13800000002", second), CodeCheck::accepted);
}

TEST_F(VerificationCodesTest, BurntAfterFiveWrongTries)
{
    const std::string code = issue("13800000001");
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(consume("13800000001", otherThan(code)), CodeCheck::wrong);
    EXPECT_EQ(consume("13800000001", code), CodeCheck::accepted) << "four wrong tries leave the code usable";

    const std::string next = (clock.advanceMillis(60'000), issue("13800000001"));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(consume("13800000001", otherThan(next)), CodeCheck::wrong);
    EXPECT_EQ(consume("13800000001", next), CodeCheck::noValidCode);
}

TEST_F(VerificationCodesTest, NewCodeReplacesTheOldOne)
{
    const std::string first = issue("13800000001");
    clock.advanceMillis(60'000);
    const std::string second = issue("13800000001");
    if (first != second) {
        EXPECT_EQ(consume("13800000001", first), CodeCheck::wrong);
    }
    EXPECT_EQ(consume("13800000001", second), CodeCheck::accepted);
}

TEST_F(VerificationCodesTest, SendLimits)
{
    issue("13800000001");
    EXPECT_EQ(issueRefusalCode("13800000001"), Code::tooManyRequests);
    clock.advanceMillis(59'999);
    EXPECT_EQ(issueRefusalCode("13800000001"), Code::tooManyRequests);
    clock.advanceMillis(1);
    EXPECT_EQ(issueRefusalCode("13800000001"), Code::ok);

    // One client address may not spray codes over many targets.
    const int perHour = codes.policy().maxSendsPerAddressPerHour;
    for (int i = 0; i < perHour; ++i)
        EXPECT_EQ(issueRefusalCode("1390000" + std::to_string(1000 + i), "10.0.0.9"), Code::ok);
    EXPECT_EQ(issueRefusalCode("13911111111", "10.0.0.9"), Code::tooManyRequests);
    EXPECT_EQ(issueRefusalCode("13911111111", "10.0.0.10"), Code::ok);
    clock.advanceMillis(60 * 60 * 1000);
    EXPECT_EQ(issueRefusalCode("13922222222", "10.0.0.9"), Code::ok);
}
