#include "ApiError.h"

namespace brindlow::service {

ApiError::ApiError(int code, std::string message)
    : std::runtime_error(std::move(message))
    , m_code(code)
{
}

ApiError ApiError::badField(std::string_view field, std::string_view reason)
{
    std::string msg = "字段 ";
    msg += field;
    msg += "：";
    msg += reason;
    return ApiError(Code::badRequest, std::move(msg));
}

nlohmann::json envelope(int code, std::string_view msg, nlohmann::json data)
{
    return nlohmann::json{{"code", code}, {"msg", msg}, {"data", std::move(data)}};
}

} // namespace brindlow::service
