/*
 * Stores either the value or the Failure in one variant, at index 0 and 1, with non-explicit
 * constructors so a function returning Result<T> can return a plain T or any Failure subclass
 * directly. Result<void> keeps only an optional Failure, empty meaning success.
 */
#pragma once

#include "core/error/Failure.h"

#include <utility>
#include <variant>

// What every repository operation returns: the success value or a Failure.
template<typename T>
class Result
{
public:
    Result(T value) : m_data(std::in_place_index<0>, std::move(value)) {}
    Result(Failure failure) : m_data(std::in_place_index<1>, std::move(failure)) {}

    static Result ok(T value) { return Result(std::move(value)); }
    static Result fail(Failure failure) { return Result(std::move(failure)); }

    bool isOk() const { return m_data.index() == 0; }
    bool isFailure() const { return !isOk(); }
    explicit operator bool() const { return isOk(); }

    // Calling value() on a failure (or failure() on a success) is a programming error.
    const T &value() const & { return std::get<0>(m_data); }
    T &value() & { return std::get<0>(m_data); }
    // On an rvalue result this moves the value out, so std::move(result).value() avoids a copy.
    T &&value() && { return std::get<0>(std::move(m_data)); }
    const Failure &failure() const { return std::get<1>(m_data); }

    // Defaulted equality compares which alternative is held and then its contents, so T must be
    // equality-comparable.
    bool operator==(const Result &) const = default;

private:
    std::variant<T, Failure> m_data;
};

template<>
class Result<void>
{
public:
    Result() = default;
    Result(Failure failure) : m_failure(std::move(failure)) {}

    static Result ok() { return Result(); }
    static Result fail(Failure failure) { return Result(std::move(failure)); }

    bool isOk() const { return !m_failure.has_value(); }
    bool isFailure() const { return !isOk(); }
    explicit operator bool() const { return isOk(); }

    void value() const {}
    // Dereferences the optional unchecked; call it only after isFailure() is true.
    const Failure &failure() const { return *m_failure; }

    bool operator==(const Result &) const = default;

private:
    std::optional<Failure> m_failure;
};
