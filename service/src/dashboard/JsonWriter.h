#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brindlow::service::dashboard {

// Appends JSON text straight into one string. The per-trade lists of a large account run to
// hundreds of thousands of objects; building them as nlohmann::json trees first costs more than
// the ledger's whole replay, so they are written directly. Commas are placed by the writer.
class JsonWriter {
public:
    explicit JsonWriter(std::size_t reserve = 0) { m_out.reserve(reserve); }

    JsonWriter& beginObject();
    JsonWriter& endObject();
    JsonWriter& beginArray();
    JsonWriter& endArray();
    JsonWriter& key(std::string_view name);

    JsonWriter& value(std::int64_t number);
    JsonWriter& value(int number) { return value(std::int64_t(number)); }
    // Shortest text that reads back as the same double; a value that is not finite becomes 0,
    // which every reader of these lists accepts.
    JsonWriter& value(double number);
    JsonWriter& value(bool flag);
    JsonWriter& value(std::string_view text);
    JsonWriter& value(const char* text) { return value(std::string_view(text)); }
    JsonWriter& value(const std::string& text) { return value(std::string_view(text)); }
    JsonWriter& value(const std::optional<std::string>& text);
    JsonWriter& value(const std::vector<std::string>& texts);
    JsonWriter& null();
    // Already valid JSON text, copied as it stands.
    JsonWriter& raw(std::string_view json);

    template <class T>
    JsonWriter& field(std::string_view name, const T& v)
    {
        key(name);
        return value(v);
    }

    const std::string& text() const { return m_out; }
    std::string take() { return std::move(m_out); }

private:
    void separate();

    std::string m_out;
    // Whether the innermost open object or array already holds an item.
    std::vector<bool> m_hasItem;
    bool m_afterKey = false;
};

} // namespace brindlow::service::dashboard
