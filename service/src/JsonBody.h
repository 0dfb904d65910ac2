#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace httplib {
struct Request;
}

namespace brindlow::service {

// Typed reading of a JSON request body. Every refusal is an ApiError 400 naming the field.
class JsonBody {
public:
    // Refuses a body that is not a JSON object.
    static JsonBody parse(std::string_view text);
    explicit JsonBody(nlohmann::json object);

    std::string requiredText(std::string_view key, std::size_t maxChars) const;
    // Absent and null read as no value.
    std::optional<std::string> optionalText(std::string_view key, std::size_t maxChars) const;
    std::int64_t requiredInteger(std::string_view key) const;
    std::optional<std::int64_t> optionalInteger(std::string_view key) const;
    bool has(std::string_view key) const;
    const nlohmann::json& json() const { return m_object; }

private:
    const nlohmann::json* find(std::string_view key) const;
    nlohmann::json m_object;
};

// Query parameters of a request, read with the same rules as body texts.
std::optional<std::string> optionalQueryText(const httplib::Request& request, std::string_view key,
                                             std::size_t maxChars);

// Number of Unicode code points of a UTF-8 text (the unit users count characters in).
std::size_t utf8Length(std::string_view text);
bool isValidUtf8(std::string_view text);
std::string trimmed(std::string_view text);

} // namespace brindlow::service
