/*
 * One plain struct per request a page can make of AuthBloc. All of them are gathered in the
 * AuthEvent variant, which the bloc dispatches by type. Fields carry the user's input unchanged to
 * the matching repository call, and the empty structs act as bare commands.
 */
#pragma once

#include <QString>

#include <optional>
#include <variant>

struct AuthLoginWithPhoneEvent
{
    QString account;  // phone or e-mail
    // Passed as is to loginWithPhone, so an absent password is the repository's case to handle.
    std::optional<QString> password;
};

struct AuthFastLoginEvent
{
    QString account;  // phone
    QString code;
};

struct AuthRegisterWithPhoneEvent
{
    QString phone;
    QString code;
    QString password;
    QString confirmPassword;
    // Optional and forwarded unchanged to registerWithPhone.
    std::optional<QString> username;
};

struct AuthRegisterByEmailEvent
{
    QString email;
    QString password;
    QString confirmPassword;
    std::optional<QString> username;
};

// A code to sign in with, or to set or change a password with.
struct AuthSendCaptchaEvent
{
    QString phone;
    // Forwarded to sendCaptcha as the code's purpose; "login" unless the page sets another.
    QString type = QStringLiteral("login");
};

// A registration code: sent only when the phone is not registered yet.
struct AuthCheckAndSendCaptchaEvent
{
    QString phone;
    QString type = QStringLiteral("register");
};

struct AuthSendEmailCaptchaEvent
{
    QString email;
};

struct AuthSetPasswordEvent
{
    QString phone;
    QString code;
    QString newPassword;
    QString confirmPassword;
};

struct AuthChangePasswordEvent
{
    // Either contact may be absent; both are handed to changePassword as they are.
    std::optional<QString> phone;
    std::optional<QString> email;
    QString code;
    QString newPassword;
    QString confirmPassword;
};

struct AuthGetUserInfoEvent
{
};

struct AuthLogoutEvent
{
};

struct AuthCheckTokenEvent
{
};

using AuthEvent = std::variant<AuthLoginWithPhoneEvent, AuthFastLoginEvent, AuthRegisterWithPhoneEvent,
                               AuthRegisterByEmailEvent, AuthSendCaptchaEvent, AuthCheckAndSendCaptchaEvent,
                               AuthSendEmailCaptchaEvent, AuthSetPasswordEvent, AuthChangePasswordEvent,
                               AuthGetUserInfoEvent, AuthLogoutEvent, AuthCheckTokenEvent>;
