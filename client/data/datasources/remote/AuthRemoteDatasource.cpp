/*
 * Builds a JSON body or query for each of the service's user endpoints, sends it through the API
 * client and turns the reply into a BaseResponse whose data is checked by one of three readers.
 * Sign-in, both registrations and token refresh expect the data to be a token string, the SMS code
 * and the existence check expect a boolean, and the other calls accept data of any kind. Each
 * method awaits exactly one request and returns the parsed envelope as it is, leaving success or
 * refusal for the caller to judge. Optional fields are left out of the body rather than sent as
 * null.
 */
#include "data/datasources/remote/AuthRemoteDatasource.h"

#include "core/network/ApiClient.h"
#include "core/network/OrderedJsonObject.h"

namespace {

// Any JSON kind other than a string raises FormatException, so a malformed reply never yields an
// empty or made-up token.
QString readToken(const QJsonValue &data)
{
    if (!data.isString())
        throw FormatException(QStringLiteral("响应格式错误：data 不是文本"));
    return data.toString();
}

// The same strictness for boolean data: a number such as 1 or a string such as "true" is rejected
// rather than converted.
bool readFlag(const QJsonValue &data)
{
    if (!data.isBool())
        throw FormatException(QStringLiteral("响应格式错误：data 不是布尔值"));
    return data.toBool();
}

// Accepts data of any JSON kind and leaves its reading to EmptyResponse::fromJson.
EmptyResponse readAny(const QJsonValue &data)
{
    return EmptyResponse::fromJson(data);
}

// The key is added whenever the optional holds a value, even an empty string; only nullopt leaves
// it out.
void insertIfPresent(OrderedJsonObject &body, const char *key, const std::optional<QString> &value)
{
    if (value)
        body.insert(QLatin1String(key), *value);
}

// Stricter than insertIfPresent: both nullopt and an empty string leave the key out, so
// changePassword can pass "" for the identifier it does not use and nothing is sent for it.
void insertIfNotEmpty(OrderedJsonObject &body, const char *key, const std::optional<QString> &value)
{
    if (value && !value->isEmpty())
        body.insert(QLatin1String(key), *value);
}

} // namespace

// A null client is stored as it is and resolved on every call by _client.
AuthRemoteDatasource::AuthRemoteDatasource(ApiClient *client) : m_client(client) {}

// Resolved per request, so a datasource built without a client always uses whatever
// ApiClient::instance returns at the moment of the call.
ApiClient &AuthRemoteDatasource::_client() const
{
    return m_client ? *m_client : ApiClient::instance();
}

QCoro::Task<BaseResponse<QString>> AuthRemoteDatasource::loginWithPhone(QString account,
                                                                       std::optional<QString> password)
{
    // With password set to nullopt the body holds only the account key, which is the shape of a
    // password-less login.
    OrderedJsonObject body{{QStringLiteral("account"), account}};
    insertIfPresent(body, "password", password);
    const ApiResponse response = co_await _client().post(QStringLiteral("/user/login"), body);
    co_return BaseResponse<QString>::fromResponse(response, readToken);
}

QCoro::Task<BaseResponse<QString>> AuthRemoteDatasource::fastLogin(QString account, QString code)
{
    const OrderedJsonObject body{{QStringLiteral("account"), account}, {QStringLiteral("code"), code}};
    const ApiResponse response = co_await _client().post(QStringLiteral("/user/fastLogin"), body);
    co_return BaseResponse<QString>::fromResponse(response, readToken);
}

QCoro::Task<BaseResponse<QString>> AuthRemoteDatasource::registerWithPhone(QString phone, QString code,
                                                                          QString password, QString confirmPassword,
                                                                          std::optional<QString> username)
{
    // Keys are inserted as phone, code, password, confirmPassword, and username goes last only
    // when it is given.
    OrderedJsonObject body{{QStringLiteral("phone"), phone},
                           {QStringLiteral("code"), code},
                           {QStringLiteral("password"), password},
                           {QStringLiteral("confirmPassword"), confirmPassword}};
    insertIfPresent(body, "username", username);
    const ApiResponse response = co_await _client().post(QStringLiteral("/user/register"), body);
    co_return BaseResponse<QString>::fromResponse(response, readToken);
}

QCoro::Task<BaseResponse<QString>> AuthRemoteDatasource::registerByEmail(QString email, QString password,
                                                                        QString confirmPassword,
                                                                        std::optional<QString> username)
{
    OrderedJsonObject body{{QStringLiteral("email"), email},
                           {QStringLiteral("password"), password},
                           {QStringLiteral("confirmPassword"), confirmPassword}};
    insertIfPresent(body, "username", username);
    const ApiResponse response = co_await _client().post(QStringLiteral("/user/registerByEmail"), body);
    co_return BaseResponse<QString>::fromResponse(response, readToken);
}

QCoro::Task<BaseResponse<bool>> AuthRemoteDatasource::sendCaptcha(QString phone, QString type)
{
    const OrderedJsonObject body{{QStringLiteral("phone"), phone}, {QStringLiteral("type"), type}};
    // The reply's data must be a boolean; readFlag rejects any other kind even when the envelope
    // reports success.
    const ApiResponse response = co_await _client().post(QStringLiteral("/user/send-sms-code"), body);
    co_return BaseResponse<bool>::fromResponse(response, readFlag);
}

QCoro::Task<BaseResponse<EmptyResponse>> AuthRemoteDatasource::sendEmailCaptcha(QString email)
{
    const OrderedJsonObject body{{QStringLiteral("email"), email}};
    const ApiResponse response = co_await _client().post(QStringLiteral("/user/send-email-code"), body);
    co_return BaseResponse<EmptyResponse>::fromResponse(response, readAny);
}

QCoro::Task<BaseResponse<bool>> AuthRemoteDatasource::checkUserExist(QString phone)
{
    // The service also accepts an "email" parameter; this client never asks by e-mail.
    QueryParams query;
    // The phone goes in the query string of a GET, not in a request body.
    query.append({QStringLiteral("phone"), std::optional<QString>(phone)});
    const ApiResponse response = co_await _client().get(QStringLiteral("/user/check-exist"), query);
    co_return BaseResponse<bool>::fromResponse(response, readFlag);
}

QCoro::Task<BaseResponse<EmptyResponse>> AuthRemoteDatasource::setPassword(QString phone, QString code,
                                                                          QString newPassword,
                                                                          QString confirmPassword)
{
    const OrderedJsonObject body{{QStringLiteral("phone"), phone},
                                 {QStringLiteral("code"), code},
                                 {QStringLiteral("newPassword"), newPassword},
                                 {QStringLiteral("confirmPassword"), confirmPassword}};
    const ApiResponse response = co_await _client().post(QStringLiteral("/user/set-password"), body);
    co_return BaseResponse<EmptyResponse>::fromResponse(response, readAny);
}

QCoro::Task<BaseResponse<EmptyResponse>> AuthRemoteDatasource::changePassword(std::optional<QString> phone,
                                                                             std::optional<QString> email,
                                                                             QString code, QString newPassword,
                                                                             QString confirmPassword)
{
    // Starts empty so that the identifiers, when present, come before code and the two passwords
    // in insertion order; when both identifiers are empty, only those last three keys are sent.
    OrderedJsonObject body;
    insertIfNotEmpty(body, "phone", phone);
    insertIfNotEmpty(body, "email", email);
    body.insert(QStringLiteral("code"), code);
    body.insert(QStringLiteral("newPassword"), newPassword);
    body.insert(QStringLiteral("confirmPassword"), confirmPassword);
    const ApiResponse response = co_await _client().post(QStringLiteral("/user/change-password"), body);
    co_return BaseResponse<EmptyResponse>::fromResponse(response, readAny);
}

QCoro::Task<BaseResponse<QString>> AuthRemoteDatasource::refreshToken()
{
    // Posts with no body at all, and the reply's data must be the new token string.
    const ApiResponse response = co_await _client().post(QStringLiteral("/user/refresh-token"));
    co_return BaseResponse<QString>::fromResponse(response, readToken);
}
