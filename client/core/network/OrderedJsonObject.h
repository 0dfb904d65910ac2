#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <initializer_list>

// A JSON object that keeps its keys in the order they were first inserted. QJsonObject sorts its keys, and the
// service's request bodies are read key by key in a fixed order, so bodies are built with this instead.
class OrderedJsonObject
{
public:
    OrderedJsonObject() = default;
    OrderedJsonObject(std::initializer_list<QPair<QString, QJsonValue>> members);

    // A key inserted again keeps its first place and takes the new value; an undefined value removes the key.
    OrderedJsonObject &insert(const QString &key, const QJsonValue &value);
    bool contains(const QString &key) const;
    // Undefined when the key is absent.
    QJsonValue value(const QString &key) const;
    QStringList keys() const;
    qsizetype size() const { return m_members.size(); }
    bool isEmpty() const { return m_members.isEmpty(); }

    // Compact UTF-8 JSON, keys in order; every key and value written exactly as QJsonDocument writes it.
    QByteArray toJson() const;
    // The same members in a QJsonObject (the order is lost).
    QJsonObject toObject() const;

    bool operator==(const OrderedJsonObject &other) const { return m_members == other.m_members; }

private:
    QList<QPair<QString, QJsonValue>> m_members;
};

// One JSON value as QJsonDocument writes it in compact form, whatever its kind (also a text, number or literal).
QByteArray compactJson(const QJsonValue &value);
