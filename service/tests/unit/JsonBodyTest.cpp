#include "ApiError.h"
#include "JsonBody.h"
#include "routes/UserRoutes.h"

#include <gtest/gtest.h>

using namespace brindlow::service;

namespace {

// The message of the ApiError that f throws, or "<none>".
template <class F>
std::string refusal(F&& f)
{
    try {
        f();
    } catch (const ApiError& e) {
        EXPECT_EQ(e.code(), Code::badRequest);
        return e.what();
    }
    return "<none>";
}

} // namespace

TEST(JsonBody, RefusesWhatIsNotAnObject)
{
    EXPECT_EQ(refusal([] { JsonBody::parse("{bad"); }), "请求体不是有效的JSON");
    EXPECT_EQ(refusal([] { JsonBody::parse(""); }), "请求体不是有效的JSON");
    EXPECT_EQ(refusal([] { JsonBody::parse("[1,2]"); }), "请求体应为JSON对象");
    EXPECT_EQ(refusal([] { JsonBody::parse("\"text\""); }), "请求体应为JSON对象");
}

TEST(JsonBody, FieldRefusalsNameTheField)
{
    const JsonBody body = JsonBody::parse(R"({"phone": 13800000001, "name": "张三丰", "n": 1.5, "nothing": null})");
    EXPECT_EQ(refusal([&] { body.requiredText("phone", 20); }), "字段 phone：应为文本");
    EXPECT_EQ(refusal([&] { body.requiredText("code", 20); }), "字段 code：缺失");
    EXPECT_EQ(refusal([&] { body.requiredText("nothing", 20); }), "字段 nothing：缺失");
    EXPECT_EQ(refusal([&] { body.requiredText("name", 2); }), "字段 name：过长，最多 2 个字符");
    EXPECT_EQ(refusal([&] { body.requiredInteger("n"); }), "字段 n：应为整数");
    EXPECT_EQ(body.requiredText("name", 3), "张三丰");
    EXPECT_EQ(body.requiredInteger("phone"), 13800000001);
    EXPECT_FALSE(body.optionalText("nothing", 5).has_value());
}

TEST(JsonBody, Utf8Helpers)
{
    EXPECT_EQ(utf8Length("a张b"), 3u);
    EXPECT_TRUE(isValidUtf8("张三 abc"));
    EXPECT_FALSE(isValidUtf8("\xE5\xBC"));        // cut short
    EXPECT_FALSE(isValidUtf8("\xC0\xAF"));        // overlong
    EXPECT_FALSE(isValidUtf8("\xED\xA0\x80"));    // surrogate
    EXPECT_EQ(trimmed("  a b \t\n"), "a b");
}

TEST(UserRules, PhonesEmailsAndDefaultNames)
{
    EXPECT_TRUE(isPhone("13800000001"));
    for (const char* bad : {"1380000000", "138000000012", "23800000001", "1380000000a", ""})
        EXPECT_FALSE(isPhone(bad)) << bad;
    EXPECT_TRUE(isEmail("a.b+c@example.com"));
    for (const char* bad : {"a@b", "@example.com", "a b@example.com", "a@example.c"})
        EXPECT_FALSE(isEmail(bad)) << bad;
    EXPECT_EQ(defaultUserName(std::string("13800001234"), std::nullopt), "用户1234");
    EXPECT_EQ(defaultUserName(std::nullopt, std::string("trader@example.com")), "trader");
}
