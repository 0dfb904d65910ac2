/*
 * Validates optional form texts, returning nothing on success or else the message to show under
 * the field. Blank text gets the field's empty message. Other text must parse as a finite number
 * in plain decimal notation and pass the sign rule, or it gets the invalid message.
 */
#include "shared/mixins/FormValidationMixin.h"

#include <QRegularExpression>

#include <cmath>

std::optional<double> FormValidationMixin::parseDecimal(const Text &text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    // Plain decimal notation only: no "NaN", "Infinity", hex or thousands separators.
    static const QRegularExpression decimal(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    if (!decimal.match(trimmed).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    // The pattern still lets through values such as "1e999", which overflow; the ok flag or the
    // finiteness check turns them away here.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

namespace {
bool isBlank(const FormValidationMixin::Text &text)
{
    return !text || text->trimmed().isEmpty();
}

std::optional<QString> check(const FormValidationMixin::Text &text, const QString &emptyMessage,
                             const QString &invalidMessage, bool allowZero)
{
    if (isBlank(text))
        return emptyMessage;
    const auto value = FormValidationMixin::parseDecimal(text);
    // With allowZero, "0" passes and "-0.1" fails; without it, "0" fails as well, and "0.01" is
    // the kind of value that passes.
    if (!value || (allowZero ? *value < 0 : *value <= 0))
        return invalidMessage;
    return std::nullopt;
}
}  // namespace

std::optional<QString> FormValidationMixin::validateRequired(const Text &text, const QString &message)
{
    if (isBlank(text))
        return message;
    return std::nullopt;
}

std::optional<QString> FormValidationMixin::validateAmount(const Text &text)
{
    return check(text, QStringLiteral("请输入金额"), QStringLiteral("请输入大于0的有效金额"), false);
}

std::optional<QString> FormValidationMixin::validatePositiveNumber(const Text &text)
{
    return check(text, QStringLiteral("请输入数值"), QStringLiteral("请输入大于0的有效数值"), false);
}

std::optional<QString> FormValidationMixin::validateNonNegativeNumber(const Text &text)
{
    return check(text, QStringLiteral("请输入数值"), QStringLiteral("请输入大于等于0的有效数值"), true);
}
