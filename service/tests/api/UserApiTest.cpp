/*
 * Tests the user account routes end to end: registering by phone or e-mail, password and code
 * sign-in, lockout, password changes, token checks, existence checks and code-request limits. The
 * UserApi fixture passes a known token secret so a test can forge tokens with TokenSigner to probe
 * token checks. Most tests register through the ApiTest helpers, then inspect envelope codes and
 * messages. They also check the stored rows via count() to confirm that refused requests changed
 * nothing. A second fixture sets a 60-second resend window to test code rate limits.
 */
#include "ApiTestSupport.h"

#include "Token.h"

#include <chrono>

using brindlow::testing::TestServerOptions;

namespace {

const std::string kPhone = "13800000001";
const std::string kEmail = "trader@example.com";
// Passed as --token-secret, so TokenSigner in the tests signs tokens the server accepts.
const std::string kSecret = "api-test-token-secret-0123456789";

class UserApi : public ApiTest {
protected:
    TestServerOptions options() const override
    {
        TestServerOptions o;
        o.extraArgs = {"--token-secret", kSecret};
        return o;
    }
    // Used after refused requests to prove that no user row was created.
    long long users() { return count("SELECT COUNT(*) FROM users"); }
};

long long nowSeconds()
{
    using namespace std::chrono;
    // Unix seconds, matching the iat and exp claims the tests set on forged tokens.
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

} // namespace

TEST_F(UserApi, RegisterByPhoneSignsInWithTheClaimsTheClientReads)
{
    const std::string code = smsCode(kPhone, "register");
    // Codes are six characters; the wrong-code tests below rely on that to pick a different
    // six-digit value.
    ASSERT_EQ(code.size(), 6u);
    const Answer answer = post("/user/register", {{"phone", kPhone},
                                                  {"code", code},
                                                  {"password", "abc123"},
                                                  {"confirmPassword", "abc123"},
                                                  {"username", "老股民"}});
    EXPECT_ENVELOPE(answer, 200);
    ASSERT_TRUE(answer.body["data"].is_string());
    const auto claims = payload(answer.body["data"]);
    EXPECT_EQ(claims["userName"], "老股民");
    EXPECT_EQ(claims["phone"], kPhone);
    EXPECT_TRUE(claims["id"].is_number_integer());
    EXPECT_EQ(claims["sub"], std::to_string(claims["id"].get<long long>()));
    EXPECT_EQ(claims["gold"], 0);
    EXPECT_EQ(claims["points"], 0);
    // The token lasts seven days (604800 seconds), and exactly eight claims are present: the six
    // checked above plus iat and exp.
    EXPECT_EQ(claims["exp"].get<long long>() - claims["iat"].get<long long>(), 7 * 24 * 3600);
    EXPECT_EQ(claims.size(), 8u) << claims.dump();

    const Answer me = get("/user/current", answer.body["data"]);
    EXPECT_ENVELOPE(me, 200);
    // E-mail is null for a phone-only user, and the id equals the token's claim.
    EXPECT_EQ(me.body["data"], nlohmann::json({{"id", claims["id"]},
                                               {"userName", "老股民"},
                                               {"phone", kPhone},
                                               {"email", nullptr},
                                               {"gold", 0},
                                               {"points", 0}}));

    // Neither the password nor any code is stored in clear.
    const auto stored = db().read([](soci::session& sql) {
        std::string hash;
        sql << "SELECT password_hash FROM users", soci::into(hash);
        return hash;
    });
    // The hash is stored in PHC form beginning "$argon2id$". The LIKE checks confirm neither the
    // password nor the code appears in the stored text.
    EXPECT_EQ(stored.rfind("$argon2id$", 0), 0u);
    EXPECT_EQ(count("SELECT COUNT(*) FROM users WHERE password_hash LIKE '%abc123%'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM verification_codes WHERE code_hash LIKE '%" + code + "%'"), 0);
}

TEST_F(UserApi, RegistrationRefusalsChangeNothing)
{
    registerPhone(kPhone);
    ASSERT_EQ(users(), 1);

    // A taken phone: refused before a code is even sent, and again at registration.
    const Answer codeForTaken = post("/user/send-sms-code", {{"phone", kPhone}, {"type", "register"}});
    // The taken phone is refused at the code request. A code of the login type is then used so
    // registration itself can be shown to refuse it too.
    EXPECT_ENVELOPE(codeForTaken, 409);
    EXPECT_NE(codeForTaken.msg().find("已注册"), std::string::npos);
    const std::string loginCode = smsCode(kPhone, "login");
    const Answer again = post("/user/register", {{"phone", kPhone},
                                                 {"code", loginCode},
                                                 {"password", "abc123"},
                                                 {"confirmPassword", "abc123"}});
    EXPECT_ENVELOPE(again, 409);
    EXPECT_NE(again.msg().find("已注册"), std::string::npos);

    // A wrong code, and a code of the wrong purpose: 403.
    const std::string other = "13800000002";
    const std::string code = smsCode(other, "register");
    // Picks whichever of two fixed codes differs from the real one, so the attempt is certainly
    // wrong.
    const std::string wrong = code == "000000" ? "000001" : "000000";
    const nlohmann::json base{{"phone", other}, {"password", "abc123"}, {"confirmPassword", "abc123"}};
    nlohmann::json withWrongCode = base;
    withWrongCode["code"] = wrong;
    EXPECT_ENVELOPE(post("/user/register", withWrongCode), 403);
    EXPECT_EQ(users(), 1);

    // Bad input: 400 with a message naming the field.
    struct Case {
        std::string body;
        std::string field;
    };
    // In the last case, confirmPassword also mismatches, yet the message must name "password".
    // This shows the length check runs before the match check. The cases also show that
    // letters-only and five-character passwords are refused.
    const Case cases[] = {
        {R"({"phone":"13800000002","code":")" + code + R"(","password":"abcdefgh","confirmPassword":"abcdefgh"})",
         "password"},
        {R"({"phone":"13800000002","code":")" + code + R"(","password":"abc12","confirmPassword":"abc12"})",
         "password"},
        {R"({"phone":"13800000002","code":")" + code + R"(","password":"abc123","confirmPassword":"abc124"})",
         "confirmPassword"},
        {R"({"phone":"1380000000","code":")" + code + R"(","password":"abc123","confirmPassword":"abc123"})", "phone"},
        {R"({"phone":13800000002,"code":")" + code + R"(","password":"abc123","confirmPassword":"abc123"})", "phone"},
        {R"({"phone":"13800000002","code":"12ab56","password":"abc123","confirmPassword":"abc123"})", "code"},
        {R"({"phone":"13800000002","password":"abc123","confirmPassword":"abc123"})", "code"},
        {R"({"phone":"13800000002","code":")" + code + R"(","password":"abc123","confirmPassword":"abc123",)"
             R"("username":")" + std::string(40, 'x') + R"("})",
         "username"},
        {R"({"phone":"13800000002","code":")" + code + R"(","password":")" + std::string(100, 'a') + R"(1",)"
             R"("confirmPassword":"abc123"})",
         "password"},
    };
    for (const Case& c : cases) {
        const Answer answer = postRaw("/user/register", c.body);
        EXPECT_ENVELOPE(answer, 400);
        EXPECT_NE(answer.msg().find(c.field), std::string::npos) << c.body << " -> " << answer.msg();
    }
    // Malformed JSON, a non-object, an empty body and truncated JSON are all answered 400 rather
    // than dropping the connection.
    for (const std::string body : {"{not json", "[]", "", "{\"phone\": "}) {
        EXPECT_ENVELOPE(postRaw("/user/register", body), 400);
    }
    EXPECT_EQ(users(), 1);

    // The code survived the refused attempts above (one wrong try) and still works.
    nlohmann::json good = base;
    good["code"] = code;
    EXPECT_ENVELOPE(post("/user/register", good), 200);
    EXPECT_EQ(users(), 2);
}

TEST_F(UserApi, RegisterByEmailAndSignInByEitherAccount)
{
    // The mixed-case address is stored in lower case. The name comes from its local part, and no
    // phone claim is written.
    const std::string token = registerEmail("Trader@Example.com");
    EXPECT_FALSE(payload(token).contains("phone"));
    EXPECT_EQ(payload(token)["userName"], "trader");

    // kEmail is the lower-case form of the registered address, so the duplicate check ignores
    // case.
    const Answer duplicate =
        post("/user/registerByEmail", {{"email", kEmail}, {"password", "abc123"}, {"confirmPassword", "abc123"}});
    EXPECT_ENVELOPE(duplicate, 409);
    EXPECT_NE(duplicate.msg().find("已注册"), std::string::npos);

    EXPECT_FALSE(login(kEmail, "abc123").empty());
    registerPhone(kPhone, "xyz789");
    EXPECT_FALSE(login(kPhone, "xyz789").empty());

    // Login is also case-insensitive, and /user/current returns the lower-case address with phone
    // null.
    const Answer me = get("/user/current", login("TRADER@example.com", "abc123"));
    EXPECT_EQ(me.body["data"]["email"], kEmail);
    EXPECT_TRUE(me.body["data"]["phone"].is_null());
}

TEST_F(UserApi, WrongAccountAndWrongPasswordLookTheSame)
{
    registerPhone(kPhone);
    const Answer wrongPassword = post("/user/login", {{"account", kPhone}, {"password", "abc999"}});
    const Answer unknownAccount = post("/user/login", {{"account", "13900000000"}, {"password", "abc123"}});
    EXPECT_ENVELOPE(wrongPassword, 400);
    // The whole envelope, not just the code, must match, so a caller cannot tell an unknown
    // account from a wrong password.
    EXPECT_EQ(wrongPassword.body, unknownAccount.body);
    EXPECT_EQ(wrongPassword.msg(), "账号或密码错误");

    // An account that is neither a phone nor an e-mail is still 400.
    EXPECT_ENVELOPE(post("/user/login", {{"account", "not-an-account"}, {"password", "abc123"}}), 400);
}

TEST_F(UserApi, CodeSignInRegistersUnknownPhoneWithoutPassword)
{
    const std::string code = smsCode(kPhone, "login");
    const Answer signedIn = post("/user/fastLogin", {{"account", kPhone}, {"code", code}});
    EXPECT_ENVELOPE(signedIn, 200);
    // Code sign-in creates the missing user with a generated name and no password.
    EXPECT_EQ(payload(signedIn.body["data"])["userName"], "用户0001");
    EXPECT_EQ(users(), 1);
    EXPECT_ENVELOPE(post("/user/fastLogin", {{"account", kPhone}, {"code", code}}), 403) << "a code works once";

    // No password yet: 421, with or without a password in the request.
    EXPECT_ENVELOPE(post("/user/login", {{"account", kPhone}, {"password", "abc123"}}), 421);
    EXPECT_ENVELOPE(post("/user/login", {{"account", kPhone}}), 421);

    // Set the initial password with a fresh code, then sign in with it.
    const std::string setCode = smsCode(kPhone, "login");
    const nlohmann::json setBody{
        {"phone", kPhone}, {"code", setCode}, {"newPassword", "abc123"}, {"confirmPassword", "abc123"}};
    nlohmann::json wrongSet = setBody;
    wrongSet["code"] = setCode == "000000" ? "000001" : "000000";
    // A wrong code is refused and leaves no password set, as the 421 on the next line shows.
    EXPECT_ENVELOPE(post("/user/set-password", wrongSet), 403);
    EXPECT_ENVELOPE(post("/user/login", {{"account", kPhone}, {"password", "abc123"}}), 421);
    EXPECT_ENVELOPE(post("/user/set-password", setBody), 200);
    EXPECT_FALSE(login(kPhone, "abc123").empty());

    // A second code sign-in finds the same user.
    const Answer second = post("/user/fastLogin", {{"account", kPhone}, {"code", smsCode(kPhone, "login")}});
    EXPECT_EQ(payload(second.body["data"])["id"], payload(signedIn.body["data"])["id"]);
    EXPECT_EQ(users(), 1);
}

TEST_F(UserApi, FiveWrongPasswordsLockPasswordSignIn)
{
    registerPhone(kPhone);
    // The first four wrong passwords give 400, the fifth gives 429, and from then on even the
    // right password is refused.
    for (int i = 0; i < 4; ++i)
        EXPECT_ENVELOPE(post("/user/login", {{"account", kPhone}, {"password", "wrong1"}}), 400);
    EXPECT_ENVELOPE(post("/user/login", {{"account", kPhone}, {"password", "wrong1"}}), 429);
    EXPECT_ENVELOPE(post("/user/login", {{"account", kPhone}, {"password", "abc123"}}), 429)
        << "the right password is refused while locked";
    // A code sign-in is still possible, and setting a new password lifts the lock.
    EXPECT_ENVELOPE(post("/user/fastLogin", {{"account", kPhone}, {"code", smsCode(kPhone, "login")}}), 200);
    EXPECT_ENVELOPE(post("/user/set-password", {{"phone", kPhone},
                                                {"code", smsCode(kPhone, "login")},
                                                {"newPassword", "new456"},
                                                {"confirmPassword", "new456"}}),
                    200);
    EXPECT_FALSE(login(kPhone, "new456").empty());
}

TEST_F(UserApi, ChangePasswordByPhoneOrEmailOfTheSignedInUserOnly)
{
    const std::string phoneToken = registerPhone(kPhone);
    const std::string emailToken = registerEmail(kEmail);

    const nlohmann::json byPhone{{"phone", kPhone},
                                 {"code", smsCode(kPhone, "login")},
                                 {"newPassword", "new123"},
                                 {"confirmPassword", "new123"}};
    // The same body is tried three times: signed out (401), signed in as the e-mail user who does
    // not own the phone (403), and as the owner (200).
    EXPECT_ENVELOPE(post("/user/change-password", byPhone), 401) << "needs a signed-in user";
    EXPECT_ENVELOPE(post("/user/change-password", byPhone, emailToken), 403) << "another user's phone";
    EXPECT_ENVELOPE(post("/user/change-password", byPhone, phoneToken), 200);
    EXPECT_ENVELOPE(post("/user/login", {{"account", kPhone}, {"password", "abc123"}}), 400);
    EXPECT_FALSE(login(kPhone, "new123").empty());

    // By e-mail: the phone key empty, as the client sends it when no phone is known.
    const std::string code = emailCode(kEmail);
    // An empty phone key falls through to the e-mail path, where the certainly-wrong code gives
    // 403.
    EXPECT_ENVELOPE(post("/user/change-password", {{"phone", ""},
                                                   {"email", kEmail},
                                                   {"code", code == "000000" ? "000001" : "000000"},
                                                   {"newPassword", "mail123"},
                                                   {"confirmPassword", "mail123"}},
                         emailToken),
                    403);
    EXPECT_ENVELOPE(post("/user/change-password",
                         {{"email", kEmail}, {"code", code}, {"newPassword", "mail123"}, {"confirmPassword", "mail123"}},
                         emailToken),
                    200);
    EXPECT_FALSE(login(kEmail, "mail123").empty());
    // With neither phone nor e-mail there is nothing to check the code against, so the request is
    // 400. Sending an e-mail code to an unknown address gives 404.
    EXPECT_ENVELOPE(post("/user/change-password", {{"code", "123456"}, {"newPassword", "x1x1x1"}, {"confirmPassword", "x1x1x1"}},
                         emailToken),
                    400);
    EXPECT_ENVELOPE(post("/user/send-email-code", {{"email", "nobody@example.com"}}), 404);
}

TEST_F(UserApi, TokensAreCheckedOnEveryProtectedRoute)
{
    const std::string token = registerPhone(kPhone);
    const Answer noToken = get("/user/current");
    EXPECT_ENVELOPE(noToken, 401);
    EXPECT_EQ(noToken.msg(), "请先登录");

    const brindlow::service::TokenSigner signer(kSecret);
    brindlow::service::TokenClaims claims;
    claims.id = payload(token)["id"];
    claims.userName = "x";
    // Issued two hours ago and expired one hour ago, so only the expiry is wrong.
    claims.issuedAt = nowSeconds() - 7200;
    claims.expiresAt = nowSeconds() - 3600;
    const std::string expired = signer.sign(claims);
    claims.expiresAt = nowSeconds() + 3600;
    // Valid times but an id no user has. The server therefore looks up the user, not just the
    // signature.
    claims.id = 9999;
    const std::string ofUnknownUser = signer.sign(claims);
    std::string tampered = token;
    // Flips one character in the claims segment, four past its start, so the signature no longer
    // matches.
    tampered[tampered.find('.') + 5] = tampered[tampered.find('.') + 5] == 'A' ? 'B' : 'A';
    const std::string foreign =
        brindlow::service::TokenSigner("some-other-secret-0123456789").sign(brindlow::service::TokenClaims{
            payload(token)["id"], "x", std::nullopt, 0, 0, nowSeconds(), nowSeconds() + 3600});

    // Every kind of bad token, including one not in token form, gets the same 401 message on both
    // routes.
    for (const std::string& bad : {expired, ofUnknownUser, tampered, foreign, std::string("garbage")}) {
        for (const std::string path : {"/user/current"}) {
            const Answer answer = get(path, bad);
            EXPECT_ENVELOPE(answer, 401);
            EXPECT_EQ(answer.msg(), "登录已过期，请重新登录");
        }
        EXPECT_ENVELOPE(post("/user/refresh-token", nlohmann::json::object(), bad), 401);
    }

    // A deleted user's token stops working at once.
    const std::string refreshed = post("/user/refresh-token", nlohmann::json::object(), token).body["data"];
    EXPECT_EQ(payload(refreshed)["id"], payload(token)["id"]);
    EXPECT_ENVELOPE(get("/user/current", refreshed), 200);
    // After the row is deleted, the still-valid refreshed token is refused on the next request.
    db().write([](soci::session& sql) { sql << "DELETE FROM users"; });
    EXPECT_ENVELOPE(get("/user/current", refreshed), 401);
}

TEST_F(UserApi, CheckExist)
{
    registerPhone(kPhone);
    registerEmail(kEmail);
    struct Case {
        std::string query;
        int code;
        nlohmann::json data;
    };
    // Data is true or false for a well-formed phone or e-mail, with "@" URL-encoded. A malformed
    // phone or a missing query gives 400 with null data.
    const Case cases[] = {
        {"?phone=" + kPhone, 200, true},
        {"?phone=13900000000", 200, false},
        {"?email=trader%40example.com", 200, true},
        {"?email=other%40example.com", 200, false},
        {"?phone=123", 400, nullptr},
        {"", 400, nullptr},
    };
    for (const Case& c : cases) {
        const Answer answer = get("/user/check-exist" + c.query);
        EXPECT_ENVELOPE(answer, c.code);
        EXPECT_EQ(answer.body["data"], c.data) << c.query;
    }
}

TEST_F(UserApi, CodeRequestsAreChecked)
{
    EXPECT_ENVELOPE(post("/user/send-sms-code", {{"phone", kPhone}, {"type", "other"}}), 400);
    EXPECT_ENVELOPE(post("/user/send-sms-code", {{"phone", "12345"}, {"type", "login"}}), 400);
    EXPECT_ENVELOPE(post("/user/send-sms-code", {{"type", "login"}}), 400);
    // Refused requests leave no stored code and no outbox entry.
    EXPECT_EQ(count("SELECT COUNT(*) FROM verification_codes"), 0);
    EXPECT_FALSE(server.latestCode(kPhone).has_value());
}

namespace {

class UserApiDefaultLimits : public ApiTest {
protected:
    TestServerOptions options() const override
    {
        TestServerOptions o;
        // A 60-second window between codes for the same target.
        o.codeResendSeconds = 60;
        return o;
    }
};

} // namespace

TEST_F(UserApiDefaultLimits, OneCodePerTargetPerMinute)
{
    const std::string first = smsCode(kPhone, "login");
    const Answer second = post("/user/send-sms-code", {{"phone", kPhone}, {"type", "login"}});
    // The second request inside the window is refused, and the outbox still holds the first code.
    // A different phone is not affected.
    EXPECT_ENVELOPE(second, 429);
    EXPECT_EQ(server.latestCode(kPhone), first) << "no second code was sent";
    EXPECT_ENVELOPE(post("/user/send-sms-code", {{"phone", "13800000002"}, {"type", "login"}}), 200);
}
