#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brindlow::service {

constexpr std::size_t kPasswordMinChars = 6;
constexpr std::size_t kPasswordMaxChars = 20;

// The first rule a password breaks, as the message the registration page uses; none when it
// is acceptable: 6–20 characters with at least one ASCII letter and one digit.
std::optional<std::string> passwordRuleViolation(std::string_view password);

// argon2id (libsodium's interactive limits); the result embeds salt and parameters.
std::string hashPassword(std::string_view password);
bool verifyPassword(const std::string& hash, std::string_view password);
// Spends the time of one verification on nothing, so an unknown account answers as slowly as
// a wrong password.
void burnPasswordVerification(std::string_view password);

} // namespace brindlow::service
