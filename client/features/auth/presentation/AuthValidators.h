#pragma once

#include <QString>

#include <optional>

// The field checks of the sign-in page, the registration page and the set-password dialog. Each answers nothing when
// the text passes, else the message shown under the field. Digits are the ASCII digits 0-9 only.
class AuthValidators
{
public:
    AuthValidators() = delete;

    using Message = std::optional<QString>;

    static bool isPhone(const QString &text);  // "^1\d{10}$"
    static bool isEmail(const QString &text);

    // Sign-in page.
    static Message loginPhone(const QString &text);          // code mode
    static Message loginAccount(const QString &text);        // password mode: phone or e-mail
    static Message loginCode(const QString &text);
    static Message loginPassword(const QString &text);

    // Registration page.
    static Message registerPhone(const QString &text);
    static Message registerEmail(const QString &text);
    static Message registerCode(const QString &text);         // tested trimmed
    static Message registerPassword(const QString &text);
    static Message registerConfirmation(const QString &text, const QString &password);

    // Set-password dialog.
    static Message setPasswordCode(const QString &text);
    static Message newPassword(const QString &text);
    static Message newPasswordConfirmation(const QString &text, const QString &newPassword);

private:
    // Length 6-20 (UTF-16 units), a letter a-z/A-Z, a digit; `empty` is the message for no text.
    static Message _strongPassword(const QString &text, const QString &empty);
};
