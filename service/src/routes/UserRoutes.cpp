/*
 * Implements the /user/ endpoints: sign-in by password or code, registration by phone or e-mail,
 * code sending, setting and changing passwords, token refresh and the current-user profile. Each
 * handler first validates its body with the read* helpers, so malformed input is refused before
 * any database work. It then reads and writes through service.db and ends by signing a token with
 * issueToken or answering a plain Reply. Writes that consume a code return an Outcome from the
 * transaction instead of throwing, and raise it only after the write has returned. The
 * registration function at the end binds each handler to its path and access level.
 */
#include "routes/UserRoutes.h"

#include "Log.h"
#include "Passwords.h"
#include "Router.h"
#include "UserStore.h"

#include <regex>

namespace brindlow::service {

namespace {

// Byte limits handed to requiredText and optionalText; 254 also bounds isEmail.
constexpr std::size_t kMaxAccountChars = 254;
constexpr std::size_t kMaxUserNameChars = 32;
constexpr std::size_t kMaxCodeChars = 16;
// Five wrong passwords counted inside a 15-minute window lock the account for a further 15
// minutes.
constexpr int kMaxPasswordFailures = 5;
constexpr long long kFailureWindowMillis = 15LL * 60 * 1000;
constexpr long long kLockMillis = 15LL * 60 * 1000;

const char* const kWrongCredentials = "账号或密码错误";
const char* const kBadCode = "验证码无效或已过期";
const char* const kLocked = "密码错误次数过多，账号已锁定15分钟，请稍后再试或使用验证码登录";

std::string lowercase(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

// The value is trimmed before the check, so " 13800000001 " is accepted and returned without the
// spaces; a failure is reported against the caller's key.
std::string readPhone(const JsonBody& body, std::string_view key)
{
    std::string phone = trimmed(body.requiredText(key, kMaxAccountChars));
    if (!isPhone(phone))
        throw ApiError::badField(key, "请输入正确的11位手机号");
    return phone;
}

std::string readEmail(const JsonBody& body, std::string_view key)
{
    std::string email = trimmed(body.requiredText(key, kMaxAccountChars));
    if (!isEmail(email))
        throw ApiError::badField(key, "请输入正确的邮箱格式");
    return lowercase(email);
}

// The 16-byte limit only caps what is read; after trimming, the value must be exactly six ASCII
// digits, so "12345" and "1234567" are both refused.
std::string readCode(const JsonBody& body)
{
    std::string code = trimmed(body.requiredText("code", kMaxCodeChars));
    static const std::regex sixDigits("^[0-9]{6}$");
    if (!std::regex_match(code, sixDigits))
        throw ApiError::badField("code", "验证码为6位数字");
    return code;
}

// Passwords are taken as sent (the pages trim them); the rules are the registration page's.
std::string readNewPassword(const JsonBody& body, std::string_view key, std::string_view confirmKey)
{
    // The rule check runs before the confirmation is read, so a password that breaks a rule is
    // reported on its own key even when the confirmation also differs; both values are capped at
    // 64 bytes.
    std::string password = body.requiredText(key, 64);
    if (auto violation = passwordRuleViolation(password))
        throw ApiError::badField(key, *violation);
    const std::string confirmation = body.requiredText(confirmKey, 64);
    if (confirmation != password)
        throw ApiError::badField(confirmKey, "两次输入的密码不一致");
    return password;
}

// An absent name, or one that is blank after trimming, yields nullopt so the caller falls back to
// defaultUserName. Control bytes below 0x20 and DEL are refused, while bytes of 0x80 and above
// pass, so multibyte UTF-8 names are kept.
std::optional<std::string> readUserName(const JsonBody& body)
{
    auto name = body.optionalText("username", kMaxUserNameChars);
    if (!name)
        return std::nullopt;
    std::string clean = trimmed(*name);
    for (unsigned char c : clean)
        if (c < 0x20 || c == 0x7F)
            throw ApiError::badField("username", "不能包含控制字符");
    if (clean.empty())
        return std::nullopt;
    return clean;
}

// The token carries the row's name, phone, gold and points as they stand at signing, and expires
// tokenLifetimeSeconds after the clock's current second.
std::string issueToken(const ServiceContext& service, const UserRow& user)
{
    TokenClaims claims;
    claims.id = user.id;
    claims.userName = user.userName;
    claims.phone = user.phone;
    claims.gold = user.gold;
    claims.points = user.points;
    claims.issuedAt = service.clock.nowSeconds();
    claims.expiresAt = claims.issuedAt + service.settings.tokenLifetimeSeconds;
    return service.tokens.sign(claims);
}

// Called after a write transaction has returned, to reload the row it touched; a missing row
// counts as an internal failure and is thrown as a plain runtime_error, not an ApiError.
UserRow requireUser(ServiceContext& service, long long id)
{
    auto user = service.db.read([&](soci::session& sql) { return UserStore::byId(sql, id); });
    if (!user)
        throw std::runtime_error("user " + std::to_string(id) + " vanished");
    return *user;
}

// The code is already stored when this runs; a delivery exception is logged with its text and
// replaced by an internal-error ApiError, so the client only sees a generic message.
void deliverCode(ServiceContext& service, CodeMessage message)
{
    try {
        service.delivery.deliver(message);
    } catch (const std::exception& e) {
        log::line(std::string("code delivery failed: ") + e.what());
        throw ApiError(Code::internal, "验证码发送失败，请稍后重试");
    }
}

// The outcome of a write that must be committed even when it refuses (a wrong code still counts
// as an attempt), thrown after the commit.
struct Outcome {
    // Code::ok means the write went through; userId names the affected row where the handler sets
    // one and stays 0 otherwise.
    int code = Code::ok;
    std::string msg;
    long long userId = 0;
    void raiseIfRefused() const
    {
        if (code != Code::ok)
            throw ApiError(code, msg);
    }
};

// Builds a refusal to return from a write lambda; userId stays 0 because no row is meant.
Outcome refused(int code, std::string msg)
{
    return Outcome{code, std::move(msg), 0};
}

// The checks run in a fixed order. An unknown account gets the generic wrong-credentials error and
// an account with no hash gets noPassword. A missing or empty password is a field error, and an
// active lock is refused before the password is verified; only then is the hash checked.
Reply login(RequestContext& ctx)
{
    ServiceContext& service = ctx.service();
    const JsonBody& body = ctx.body();
    const std::string account = trimmed(body.requiredText("account", kMaxAccountChars));
    const auto password = body.optionalText("password", 64);
    // A phone is tried first, so an 11-digit value starting with 1 is never read as an e-mail;
    // phones are looked up as typed, e-mails in lower case.
    const bool byPhone = isPhone(account);
    if (!byPhone && !isEmail(account))
        throw ApiError::badField("account", "请输入正确的手机号或邮箱");

    auto user = service.db.read([&](soci::session& sql) {
        return byPhone ? UserStore::byPhone(sql, account) : UserStore::byEmail(sql, lowercase(account));
    });
    if (!user) {
        // This runs only when a password was sent, and it gets that password even though no hash
        // matched.
        if (password)
            burnPasswordVerification(*password);
        throw ApiError(Code::badRequest, kWrongCredentials);
    }
    if (!user->passwordHash)
        throw ApiError(Code::noPassword, "该账号尚未设置密码，请先设置密码");
    if (!password || password->empty())
        throw ApiError::badField("password", "请输入密码");
    const long long now = service.clock.nowMillis();
    // While lockedUntil lies in the future even the right password is refused; the 0 that
    // setPassword and changePassword write never blocks.
    if (user->lockedUntil > now)
        throw ApiError(Code::tooManyRequests, kLocked);

    if (!verifyPassword(*user->passwordHash, *password)) {
        // The per-user lock key makes concurrent failures on one account count one after another,
        // so the count and the decision to lock rest on one value. Once recordLoginFailure reports
        // 5 or more inside the window, lockedUntil becomes now plus 15 minutes and this attempt
        // already answers as locked.
        const bool locked = service.db.write([&](soci::session& sql) {
            service.db.lockKey(sql, "login:" + std::to_string(user->id));
            const long long failures = UserStore::recordLoginFailure(sql, user->id, now, kFailureWindowMillis);
            if (failures < kMaxPasswordFailures)
                return false;
            UserStore::lockUntil(sql, user->id, now + kLockMillis);
            return true;
        });
        if (locked)
            throw ApiError(Code::tooManyRequests, kLocked);
        throw ApiError(Code::badRequest, kWrongCredentials);
    }
    // A success clears the failure count; lockedUntil is left alone because the check above proved
    // it is already past.
    service.db.write([&](soci::session& sql) { UserStore::clearLoginFailures(sql, user->id); });
    return Reply(issueToken(service, *user), "登录成功");
}

Reply fastLogin(RequestContext& ctx)
{
    ServiceContext& service = ctx.service();
    const JsonBody& body = ctx.body();
    const std::string phone = readPhone(body, "account");
    const std::string code = readCode(body);
    // consume checks the login-purpose code for this phone; only after it is accepted is a missing
    // phone given a new row, in the same transaction.
    const Outcome outcome = service.db.write([&](soci::session& sql) {
        if (service.codes.consume(sql, phone, CodePurpose::login, code) != CodeCheck::accepted)
            return refused(Code::forbidden, kBadCode);
        Outcome ok;
        if (auto existing = UserStore::byPhone(sql, phone)) {
            ok.userId = existing->id;
        } else {
            // A phone that signs in by code for the first time is registered on the spot, without
            // a password; a later password sign-in answers 421.
            NewUser user{defaultUserName(phone, std::nullopt), phone, std::nullopt, std::nullopt};
            ok.userId = UserStore::insert(sql, user, service.clock.nowMillis());
        }
        return ok;
    });
    outcome.raiseIfRefused();
    // The token is built from a fresh read after the write has returned, so a newly inserted
    // user's defaults come from the stored row.
    return Reply(issueToken(service, requireUser(service, outcome.userId)), "登录成功");
}

Reply registerWithPhone(RequestContext& ctx)
{
    ServiceContext& service = ctx.service();
    const JsonBody& body = ctx.body();
    const std::string phone = readPhone(body, "phone");
    const std::string code = readCode(body);
    const std::string password = readNewPassword(body, "password", "confirmPassword");
    const auto userName = readUserName(body);
    // The hash is computed before the transaction opens, so no hashing runs while the phone key is
    // held.
    const std::string hash = hashPassword(password);
    const Outcome outcome = service.db.write([&](soci::session& sql) {
        // Locking the phone key before the existence check makes two simultaneous registrations of
        // one phone run in turn, so the second sees the first row and gets conflict.
        service.db.lockKey(sql, "user-phone:" + phone);
        // The duplicate check comes before consume, so a request for a phone that is already
        // registered leaves its code unused.
        if (UserStore::byPhone(sql, phone))
            return refused(Code::conflict, "该手机号已注册，请直接登录");
        if (service.codes.consume(sql, phone, CodePurpose::registration, code) != CodeCheck::accepted)
            return refused(Code::forbidden, kBadCode);
        // A blank or missing name falls back to the phone form, so 13800000001 gets the prefix
        // followed by 0001.
        NewUser user{userName.value_or(defaultUserName(phone, std::nullopt)), phone, std::nullopt, hash};
        Outcome ok;
        ok.userId = UserStore::insert(sql, user, service.clock.nowMillis());
        return ok;
    });
    outcome.raiseIfRefused();
    return Reply(issueToken(service, requireUser(service, outcome.userId)), "注册成功");
}

Reply registerByEmail(RequestContext& ctx)
{
    ServiceContext& service = ctx.service();
    const JsonBody& body = ctx.body();
    const std::string email = readEmail(body, "email");
    const std::string password = readNewPassword(body, "password", "confirmPassword");
    const auto userName = readUserName(body);
    const std::string hash = hashPassword(password);
    const Outcome outcome = service.db.write([&](soci::session& sql) {
        // Unlike phone registration, no code is asked for; the lowercased e-mail key makes
        // concurrent registrations of one address run in turn.
        service.db.lockKey(sql, "user-email:" + email);
        if (UserStore::byEmail(sql, email))
            return refused(Code::conflict, "该邮箱已注册，请直接登录");
        NewUser user{userName.value_or(defaultUserName(std::nullopt, email)), std::nullopt, email, hash};
        Outcome ok;
        ok.userId = UserStore::insert(sql, user, service.clock.nowMillis());
        return ok;
    });
    outcome.raiseIfRefused();
    return Reply(issueToken(service, requireUser(service, outcome.userId)), "注册成功");
}

Reply sendSmsCode(RequestContext& ctx)
{
    ServiceContext& service = ctx.service();
    const JsonBody& body = ctx.body();
    const std::string phone = readPhone(body, "phone");
    // type defaults to login and is trimmed; only the login and registration purpose strings pass.
    const std::string type = trimmed(body.optionalText("type", 16).value_or(CodePurpose::login));
    if (type != CodePurpose::login && type != CodePurpose::registration)
        throw ApiError::badField("type", "应为 login 或 register");
    const std::string code = service.db.write([&](soci::session& sql) {
        // For a registration code, a phone that already has an account is refused before any code
        // is issued; login codes go to any valid phone, because fastLogin registers unknown
        // phones.
        if (type == CodePurpose::registration && UserStore::byPhone(sql, phone))
            throw ApiError(Code::conflict, "该手机号已注册，请直接登录");
        // issue stores the code with the client address and returns it; delivery waits until the
        // transaction has returned.
        return service.codes.issue(sql, phone, type, ctx.clientAddress());
    });
    deliverCode(service, CodeMessage{CodeMessage::Channel::sms, phone, type, code});
    return Reply(true, "验证码已发送");
}

Reply sendEmailCode(RequestContext& ctx)
{
    ServiceContext& service = ctx.service();
    const std::string email = readEmail(ctx.body(), "email");
    const std::string code = service.db.write([&](soci::session& sql) {
        // E-mail codes go only to registered addresses and only with the login purpose, which is
        // the purpose changePassword consumes.
        if (!UserStore::byEmail(sql, email))
            throw ApiError(Code::notFound, "该邮箱未注册");
        return service.codes.issue(sql, email, CodePurpose::login, ctx.clientAddress());
    });
    deliverCode(service, CodeMessage{CodeMessage::Channel::email, email, CodePurpose::login, code});
    return Reply(true, "验证码已发送");
}

Reply checkExist(RequestContext& ctx)
{
    ServiceContext& service = ctx.service();
    const auto phone = optionalQueryText(ctx.request(), "phone", kMaxAccountChars);
    const auto email = optionalQueryText(ctx.request(), "email", kMaxAccountChars);
    // A non-empty phone query wins over the e-mail one and an empty value counts as absent; when
    // neither can be used, the error names the phone field.
    if (phone && !phone->empty()) {
        const std::string p = trimmed(*phone);
        if (!isPhone(p))
            throw ApiError::badField("phone", "请输入正确的11位手机号");
        return Reply(service.db.read([&](soci::session& sql) { return UserStore::byPhone(sql, p).has_value(); }));
    }
    if (email && !email->empty()) {
        const std::string e = trimmed(*email);
        if (!isEmail(e))
            throw ApiError::badField("email", "请输入正确的邮箱格式");
        return Reply(
            service.db.read([&](soci::session& sql) { return UserStore::byEmail(sql, lowercase(e)).has_value(); }));
    }
    throw ApiError::badField("phone", "缺失");
}

// The initial password of an account registered by code; also works as a reset, since the code
// proves the phone just as a code sign-in would.
Reply setPassword(RequestContext& ctx)
{
    ServiceContext& service = ctx.service();
    const JsonBody& body = ctx.body();
    const std::string phone = readPhone(body, "phone");
    const std::string code = readCode(body);
    const std::string password = readNewPassword(body, "newPassword", "confirmPassword");
    const std::string hash = hashPassword(password);
    const Outcome outcome = service.db.write([&](soci::session& sql) {
        // The account must exist before the code is consumed, so an unknown phone does not use up
        // its code. An accepted code replaces the hash and clears any lock by writing 0 to
        // lockedUntil.
        auto user = UserStore::byPhone(sql, phone);
        if (!user)
            return refused(Code::notFound, "该手机号未注册");
        if (service.codes.consume(sql, phone, CodePurpose::login, code) != CodeCheck::accepted)
            return refused(Code::forbidden, kBadCode);
        const long long now = service.clock.nowMillis();
        UserStore::setPasswordHash(sql, user->id, hash, now);
        UserStore::lockUntil(sql, user->id, 0);
        return Outcome{};
    });
    outcome.raiseIfRefused();
    return Reply(nullptr, "密码设置成功");
}

Reply changePassword(RequestContext& ctx)
{
    ServiceContext& service = ctx.service();
    const JsonBody& body = ctx.body();
    const UserRow& me = ctx.user();
    const auto phoneText = body.optionalText("phone", kMaxAccountChars);
    const auto emailText = body.optionalText("email", kMaxAccountChars);
    std::string target;
    // Phone wins when both are given. The target must equal the signed-in user's own phone or
    // e-mail, compared after readPhone trims it or readEmail lowercases it, so a user without an
    // e-mail can use only the phone form.
    if (phoneText && !trimmed(*phoneText).empty()) {
        target = readPhone(body, "phone");
        if (target != me.phone.value_or(""))
            throw ApiError(Code::forbidden, "只能修改当前登录账号的密码");
    } else if (emailText && !trimmed(*emailText).empty()) {
        target = readEmail(body, "email");
        if (target != me.email.value_or(""))
            throw ApiError(Code::forbidden, "只能修改当前登录账号的密码");
    } else {
        throw ApiError::badField("phone", "请提供手机号或邮箱");
    }
    const std::string code = readCode(body);
    const std::string password = readNewPassword(body, "newPassword", "confirmPassword");
    const std::string hash = hashPassword(password);
    const Outcome outcome = service.db.write([&](soci::session& sql) {
        // The code is consumed under the login purpose for whichever contact was chosen, while the
        // new hash and cleared lock are written for me.id.
        if (service.codes.consume(sql, target, CodePurpose::login, code) != CodeCheck::accepted)
            return refused(Code::forbidden, kBadCode);
        UserStore::setPasswordHash(sql, me.id, hash, service.clock.nowMillis());
        UserStore::lockUntil(sql, me.id, 0);
        return Outcome{};
    });
    outcome.raiseIfRefused();
    return Reply(nullptr, "密码修改成功");
}

Reply refreshToken(RequestContext& ctx)
{
    return Reply(issueToken(ctx.service(), ctx.user()));
}

Reply currentUser(RequestContext& ctx)
{
    const UserRow& user = ctx.user();
    // A missing phone or e-mail is answered as JSON null rather than an empty string.
    const auto orNull = [](const std::optional<std::string>& v) { return v ? nlohmann::json(*v) : nlohmann::json(); };
    return Reply(nlohmann::json{{"id", user.id},
                                {"userName", user.userName},
                                {"phone", orNull(user.phone)},
                                {"email", orNull(user.email)},
                                {"gold", user.gold},
                                {"points", user.points}});
}

} // namespace

// Exactly 11 ASCII digits with a leading 1: 13800000001 passes, while 23800000001 and 1380000000
// do not.
bool isPhone(std::string_view text)
{
    if (text.size() != 11 || text[0] != '1')
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

bool isEmail(std::string_view text)
{
    static const std::regex pattern("^[a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\\.[a-zA-Z]{2,}$");
    return text.size() <= kMaxAccountChars && std::regex_match(text.begin(), text.end(), pattern);
}

std::string defaultUserName(const std::optional<std::string>& phone, const std::optional<std::string>& email)
{
    // A phone of at least four characters gives the prefix and its last four, so 13800000001
    // yields the prefix and 0001.
    if (phone && phone->size() >= 4)
        return "用户" + phone->substr(phone->size() - 4);
    if (email) {
        // Without an '@', find returns npos and the whole string is kept. The local part is cut to
        // 32 bytes, and an empty one, as in @b.cn, falls through to the bare prefix.
        std::string local = email->substr(0, email->find('@'));
        if (local.size() > kMaxUserNameChars)
            local.resize(kMaxUserNameChars);
        if (!local.empty())
            return local;
    }
    return "用户";
}

// The first eight routes are open and the last three require a signed-in user, which is where
// ctx.user() is read.
void registerUserRoutes(Router& router)
{
    router.post("/user/login", Access::open, login);
    router.post("/user/fastLogin", Access::open, fastLogin);
    router.post("/user/register", Access::open, registerWithPhone);
    router.post("/user/registerByEmail", Access::open, registerByEmail);
    router.post("/user/send-sms-code", Access::open, sendSmsCode);
    router.post("/user/send-email-code", Access::open, sendEmailCode);
    router.get("/user/check-exist", Access::open, checkExist);
    router.post("/user/set-password", Access::open, setPassword);
    router.post("/user/change-password", Access::signedIn, changePassword);
    router.post("/user/refresh-token", Access::signedIn, refreshToken);
    router.get("/user/current", Access::signedIn, currentUser);
}

} // namespace brindlow::service
