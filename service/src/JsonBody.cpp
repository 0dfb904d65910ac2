#include "JsonBody.h"

#include "ApiError.h"

#include <httplib.h>

namespace brindlow::service {

namespace {

std::string tooLong(std::size_t maxChars)
{
    return "过长，最多 " + std::to_string(maxChars) + " 个字符";
}

} // namespace

JsonBody JsonBody::parse(std::string_view text)
{
    nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
    if (parsed.is_discarded())
        throw ApiError(Code::badRequest, "请求体不是有效的JSON");
    if (!parsed.is_object())
        throw ApiError(Code::badRequest, "请求体应为JSON对象");
    return JsonBody(std::move(parsed));
}

JsonBody::JsonBody(nlohmann::json object)
    : m_object(std::move(object))
{
}

const nlohmann::json* JsonBody::find(std::string_view key) const
{
    const auto it = m_object.find(key);
    if (it == m_object.end() || it->is_null())
        return nullptr;
    return &*it;
}

bool JsonBody::has(std::string_view key) const
{
    return find(key) != nullptr;
}

std::string JsonBody::requiredText(std::string_view key, std::size_t maxChars) const
{
    auto value = optionalText(key, maxChars);
    if (!value)
        throw ApiError::badField(key, "缺失");
    return *value;
}

std::optional<std::string> JsonBody::optionalText(std::string_view key, std::size_t maxChars) const
{
    const nlohmann::json* value = find(key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        throw ApiError::badField(key, "应为文本");
    const auto& text = value->get_ref<const std::string&>();
    if (utf8Length(text) > maxChars)
        throw ApiError::badField(key, tooLong(maxChars));
    return text;
}

std::int64_t JsonBody::requiredInteger(std::string_view key) const
{
    auto value = optionalInteger(key);
    if (!value)
        throw ApiError::badField(key, "缺失");
    return *value;
}

std::optional<std::int64_t> JsonBody::optionalInteger(std::string_view key) const
{
    const nlohmann::json* value = find(key);
    if (!value)
        return std::nullopt;
    if (value->is_number_integer())
        return value->get<std::int64_t>();
    throw ApiError::badField(key, "应为整数");
}

std::optional<std::string> optionalQueryText(const httplib::Request& request, std::string_view key,
                                             std::size_t maxChars)
{
    const std::string name(key);
    if (!request.has_param(name))
        return std::nullopt;
    std::string value = request.get_param_value(name);
    if (!isValidUtf8(value))
        throw ApiError::badField(key, "不是有效的UTF-8文本");
    if (utf8Length(value) > maxChars)
        throw ApiError::badField(key, tooLong(maxChars));
    return value;
}

std::size_t utf8Length(std::string_view text)
{
    std::size_t count = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80)
            ++count;
    return count;
}

bool isValidUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t extra = 0;
        char32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + extra >= text.size())
            return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto cc = static_cast<unsigned char>(text[i + k]);
            if ((cc & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        const char32_t minimum = extra == 1 ? 0x80 : extra == 2 ? 0x800 : 0x10000;
        if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

std::string trimmed(std::string_view text)
{
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isSpace(text[begin]))
        ++begin;
    while (end > begin && isSpace(text[end - 1]))
        --end;
    return std::string(text.substr(begin, end - begin));
}

} // namespace brindlow::service
