/*
 * Builds JSON text by appending to one string, with a stack of flags deciding where commas go.
 * Each begin pushes a false flag and each end pops it. Every value first calls separate, which
 * writes a comma when the innermost container already holds an item and then marks it as holding
 * one. A key writes its name as an escaped string plus a colon and sets a flag, so the value after
 * it takes no comma. Callers must pair begins with ends and put keys only inside objects.
 */
#include "dashboard/JsonWriter.h"

#include <charconv>
#include <cmath>

namespace brindlow::service::dashboard {

// After a key, the value joins it directly, so the flag is cleared and no comma is written. In
// [1,2], the first value finds its container's flag false and only sets it; the second finds it
// true and writes the comma.
void JsonWriter::separate()
{
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (!m_hasItem.empty()) {
        if (m_hasItem.back())
            m_out.push_back(',');
        m_hasItem.back() = true;
    }
}

JsonWriter& JsonWriter::beginObject()
{
    separate();
    m_out.push_back('{');
    m_hasItem.push_back(false);
    return *this;
}

// A closing brace never takes a comma. Popping returns to the parent, whose flag was already set
// when this object began.
JsonWriter& JsonWriter::endObject()
{
    m_out.push_back('}');
    m_hasItem.pop_back();
    return *this;
}

JsonWriter& JsonWriter::beginArray()
{
    separate();
    m_out.push_back('[');
    m_hasItem.push_back(false);
    return *this;
}

JsonWriter& JsonWriter::endArray()
{
    m_out.push_back(']');
    m_hasItem.pop_back();
    return *this;
}

JsonWriter& JsonWriter::key(std::string_view name)
{
    // The name goes through the string writer, so it is escaped and takes the comma for the
    // previous member.
    value(name);
    m_out.push_back(':');
    m_afterKey = true;
    return *this;
}

JsonWriter& JsonWriter::value(std::int64_t number)
{
    separate();
    // 24 bytes hold any 64-bit integer in decimal: at most 19 digits plus a sign.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    m_out.append(buffer, result.ptr);
    return *this;
}

JsonWriter& JsonWriter::value(double number)
{
    separate();
    // NaN and infinity have no JSON form, so they are written as 0.
    if (!std::isfinite(number))
        number = 0;
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    m_out.append(buffer, result.ptr);
    return *this;
}

JsonWriter& JsonWriter::value(bool flag)
{
    separate();
    m_out.append(flag ? "true" : "false");
    return *this;
}

JsonWriter& JsonWriter::value(std::string_view text)
{
    separate();
    static constexpr char hex[] = "0123456789abcdef";
    m_out.push_back('"');
    std::size_t plain = 0; // start of the run of bytes that need no escape
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Bytes 0x80 and above pass as they stand, so UTF-8 text is copied unchanged. Only control
        // bytes, quotes and backslashes are escaped.
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        // The run of plain bytes before the escaped one is flushed, and the next run starts after
        // it.
        m_out.append(text.data() + plain, i - plain);
        plain = i + 1;
        switch (c) {
        case '"':
            m_out.append("\\\"");
            break;
        case '\\':
            m_out.append("\\\\");
            break;
        case '\n':
            m_out.append("\\n");
            break;
        case '\r':
            m_out.append("\\r");
            break;
        case '\t':
            m_out.append("\\t");
            break;
        default:
            m_out.append("\\u00");
            m_out.push_back(hex[c >> 4]);
            m_out.push_back(hex[c & 0xF]);
        }
    }
    // This appends the trailing plain run. For text with nothing to escape, it is the whole string
    // in one append.
    m_out.append(text.data() + plain, text.size() - plain);
    m_out.push_back('"');
    return *this;
}

JsonWriter& JsonWriter::value(const std::optional<std::string>& text)
{
    return text ? value(std::string_view(*text)) : null();
}

JsonWriter& JsonWriter::value(const std::vector<std::string>& texts)
{
    beginArray();
    for (const auto& text : texts)
        value(std::string_view(text));
    return endArray();
}

JsonWriter& JsonWriter::null()
{
    separate();
    m_out.append("null");
    return *this;
}

JsonWriter& JsonWriter::raw(std::string_view json)
{
    // Raw text still takes its comma, but its content is not checked.
    separate();
    m_out.append(json);
    return *this;
}

} // namespace brindlow::service::dashboard
