#pragma once

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>
#include <string_view>

namespace brindlow::service {

// Envelope codes. Every handled request answers HTTP 200 and carries its outcome here.
namespace Code {
constexpr int ok = 200;
constexpr int badRequest = 400;
constexpr int unauthorized = 401;
constexpr int forbidden = 403;
constexpr int notFound = 404;
constexpr int conflict = 409;
constexpr int noPassword = 421;
constexpr int tooManyRequests = 429;
constexpr int internal = 500;
} // namespace Code

namespace Msg {
inline constexpr const char* ok = "操作成功";
inline constexpr const char* notSignedIn = "请先登录";
inline constexpr const char* sessionExpired = "登录已过期，请重新登录";
inline constexpr const char* internal = "服务器内部错误";
} // namespace Msg

// A refusal that becomes the envelope {code, msg}. Its message is shown to the user, so it
// never carries internals.
class ApiError : public std::runtime_error {
public:
    ApiError(int code, std::string message);
    int code() const { return m_code; }

    // 400 naming the offending field: "字段 phone：<reason>".
    static ApiError badField(std::string_view field, std::string_view reason);

private:
    int m_code;
};

nlohmann::json envelope(int code, std::string_view msg, nlohmann::json data = nullptr);

} // namespace brindlow::service
