#pragma once

#include "core/error/AppException.h"
#include "core/network/ApiTypes.h"

#include <QJsonObject>

#include <functional>
#include <optional>

// The service's envelope {"code", "msg", "data"}; code 200 means success.
template<typename T>
struct BaseResponse
{
    int code = 0;
    QString msg;
    std::optional<T> data;

    bool isSuccess() const { return code == 200; }

    // Raises FormatException when "code" is not an integer or "msg" not a text; the
    // converter runs on "data" when present and not null, and may raise too.
    static BaseResponse fromJson(const QJsonObject &json, const std::function<T(const QJsonValue &)> &convert)
    {
        BaseResponse r;
        const QJsonValue code = json.value(QLatin1String("code"));
        if (!code.isDouble() || code.toDouble() != double(code.toInteger()))
            throw FormatException(QStringLiteral("响应格式错误：code 不是整数"));
        r.code = int(code.toInteger());
        const QJsonValue msg = json.value(QLatin1String("msg"));
        if (!msg.isString())
            throw FormatException(QStringLiteral("响应格式错误：msg 不是文本"));
        r.msg = msg.toString();
        const QJsonValue data = json.value(QLatin1String("data"));
        if (!data.isUndefined() && !data.isNull())
            r.data = convert(data);
        return r;
    }

    // Reads the body of an accepted answer; a missing or non-object body is unreadable.
    static BaseResponse fromResponse(const ApiResponse &response,
                                     const std::function<T(const QJsonValue &)> &convert)
    {
        if (!response.body || !response.body->isObject())
            throw FormatException(QStringLiteral("响应格式错误：响应体不是JSON对象"));
        return fromJson(response.body->toObject(), convert);
    }
};

// The data type of operations that answer nothing; built from any JSON value.
struct EmptyResponse
{
    static EmptyResponse fromJson(const QJsonValue &) { return {}; }
    QJsonObject toJson() const { return {}; }
    bool operator==(const EmptyResponse &) const = default;
};
