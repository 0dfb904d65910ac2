/*
 * Stores members as a list of key/value pairs in first-insertion order, and every lookup is a
 * linear scan. insert keeps the keys unique: it replaces a value in place, appends a new key, or
 * removes the key on an undefined value. toJson writes every key and value through compactJson, so
 * escaping and number text match QJsonDocument.
 */
#include "core/network/OrderedJsonObject.h"

#include <QJsonArray>
#include <QJsonDocument>

// For a lone value, e.g. the text a, the wrapped form is ["a"] and trimming one byte at each end
// leaves "a". The number 42 gives [42] and then 42.
QByteArray compactJson(const QJsonValue &value)
{
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    // QJsonDocument writes only objects and arrays: a lone value is written inside "[...]" and unwrapped.
    return QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
}

OrderedJsonObject::OrderedJsonObject(std::initializer_list<QPair<QString, QJsonValue>> members)
{
    for (const auto &[key, value] : members)
        insert(key, value);
}

OrderedJsonObject &OrderedJsonObject::insert(const QString &key, const QJsonValue &value)
{
    // As QJsonObject does: an undefined value has no JSON form and takes the key out.
    if (value.isUndefined()) {
        // Removes every pair with that key. insert allows at most one.
        m_members.removeIf([&key](const auto &member) { return member.first == key; });
        return *this;
    }
    for (auto &member : m_members) {
        if (member.first == key) {
            member.second = value;
            return *this;
        }
    }
    m_members.append({key, value});
    return *this;
}

bool OrderedJsonObject::contains(const QString &key) const
{
    for (const auto &member : m_members) {
        if (member.first == key)
            return true;
    }
    return false;
}

QJsonValue OrderedJsonObject::value(const QString &key) const
{
    for (const auto &member : m_members) {
        if (member.first == key)
            return member.second;
    }
    return QJsonValue(QJsonValue::Undefined);
}

QStringList OrderedJsonObject::keys() const
{
    QStringList keys;
    keys.reserve(m_members.size());
    for (const auto &member : m_members)
        keys.append(member.first);
    return keys;
}

QByteArray OrderedJsonObject::toJson() const
{
    QByteArray text("{");
    for (const auto &[key, value] : m_members) {
        // A size above one means a member already follows the "{", so each member after the first
        // is preceded by a comma. No members gives "{}".
        if (text.size() > 1)
            text += ',';
        // The key goes through compactJson to get its quotes and escapes.
        text += compactJson(QJsonValue(key));
        text += ':';
        text += compactJson(value);
    }
    text += '}';
    return text;
}

QJsonObject OrderedJsonObject::toObject() const
{
    QJsonObject object;
    // QJsonObject sorts the keys. Keys are unique here, so nothing is overwritten.
    for (const auto &[key, value] : m_members)
        object.insert(key, value);
    return object;
}
