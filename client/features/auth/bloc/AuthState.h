#pragma once

#include "core/error/Failure.h"
#include "domain/entities/User.h"

#include <QString>

#include <variant>

struct AuthInitial
{
    bool operator==(const AuthInitial &) const = default;
};

struct AuthLoading
{
    bool operator==(const AuthLoading &) const = default;
};

struct AuthLoginSuccess
{
    bool operator==(const AuthLoginSuccess &) const = default;
};

struct AuthRegisterSuccess
{
    bool operator==(const AuthRegisterSuccess &) const = default;
};

struct AuthPasswordSetSuccess
{
    bool operator==(const AuthPasswordSetSuccess &) const = default;
};

// A code was sent; a new one may be asked for once `remaining` reaches 0 and another state replaces this one.
struct AuthCaptchaSent
{
    int remaining = 0;
    bool operator==(const AuthCaptchaSent &) const = default;
};

struct AuthUserAlreadyRegistered
{
    QString phone;
    bool operator==(const AuthUserAlreadyRegistered &) const = default;
};

struct AuthUserInfoLoaded
{
    User user;
    bool operator==(const AuthUserInfoLoaded &) const = default;
};

struct AuthLoggedOut
{
    bool operator==(const AuthLoggedOut &) const = default;
};

struct AuthTokenValid
{
    User user;
    bool operator==(const AuthTokenValid &) const = default;
};

struct AuthTokenInvalid
{
    bool operator==(const AuthTokenInvalid &) const = default;
};

struct AuthFailure
{
    Failure failure;
    bool operator==(const AuthFailure &) const = default;
};

using AuthState = std::variant<AuthInitial, AuthLoading, AuthLoginSuccess, AuthRegisterSuccess, AuthPasswordSetSuccess,
                               AuthCaptchaSent, AuthUserAlreadyRegistered, AuthUserInfoLoaded, AuthLoggedOut,
                               AuthTokenValid, AuthTokenInvalid, AuthFailure>;

// Shorthands for pages: whether the state is of kind S, and the state as S (nullptr otherwise).
template<typename S>
bool isState(const AuthState &state)
{
    return std::holds_alternative<S>(state);
}

template<typename S>
const S *stateAs(const AuthState &state)
{
    return std::get_if<S>(&state);
}
