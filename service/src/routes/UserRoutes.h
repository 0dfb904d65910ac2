#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brindlow::service {

class Router;

// The /user/ family: sign-in, registration, codes, passwords, token refresh, the current user.
void registerUserRoutes(Router& router);

bool isPhone(std::string_view text);
bool isEmail(std::string_view text);
// The name given to a user who chose none: "用户" and the phone's last four digits, or the
// e-mail's local part.
std::string defaultUserName(const std::optional<std::string>& phone, const std::optional<std::string>& email);

} // namespace brindlow::service
