#pragma once

#include <QString>

#include <optional>

// Checks of form fields: nothing when the text is valid, else the text to show under the field.
class FormValidationMixin
{
public:
    using Text = std::optional<QString>;

    static std::optional<QString> validateRequired(const Text &text, const QString &message);
    static std::optional<QString> validateAmount(const Text &text);
    static std::optional<QString> validatePositiveNumber(const Text &text);
    static std::optional<QString> validateNonNegativeNumber(const Text &text);

    // The number in plain decimal notation (sign, digits, fraction, exponent), finite; else absent.
    static std::optional<double> parseDecimal(const Text &text);
};
