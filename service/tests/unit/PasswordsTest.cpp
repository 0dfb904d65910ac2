#include "Passwords.h"

#include <gtest/gtest.h>

#include <sodium.h>

using namespace brindlow::service;

TEST(Passwords, RulesInTheOrderThePagesUse)
{
    struct Case {
        const char* password;
        const char* violation; // nullptr: accepted
    };
    const Case cases[] = {
        {"", "请设置密码"},
        {"abc12", "密码长度为6-20位"},
        {"abc123", nullptr},
        {"abcdefghij1234567890", nullptr},
        {"abcdefghij12345678901", "密码长度为6-20位"},
        {"abcdefgh", "密码需含至少一个数字"},
        {"12345678", "密码需含至少一个字母"},
        {"密码密码密码1a", nullptr},    // characters, not bytes, are counted
        {"密码密码密码密码密码密码密码密码密码密码1", "密码长度为6-20位"},
        {"ab 12!@#", nullptr},
        {"abc\t123", "密码不能包含控制字符"},
    };
    for (const Case& c : cases) {
        const auto violation = passwordRuleViolation(c.password);
        if (c.violation)
            EXPECT_EQ(violation.value_or("<accepted>"), c.violation) << c.password;
        else
            EXPECT_FALSE(violation.has_value()) << c.password << ": " << violation.value_or("");
    }
}

TEST(Passwords, HashIsArgon2idAndVerifies)
{
    ASSERT_GE(sodium_init(), 0);
    const std::string hash = hashPassword("abc123");
    EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u);
    EXPECT_EQ(hash.find("abc123"), std::string::npos);
    EXPECT_TRUE(verifyPassword(hash, "abc123"));
    EXPECT_FALSE(verifyPassword(hash, "abc124"));
    EXPECT_NE(hashPassword("abc123"), hash) << "each hash has its own salt";
}
