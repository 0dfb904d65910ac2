#pragma once

#include <string_view>

namespace brindlow::service::log {

// One line on stderr, prefixed with the UTC time. Lines from several threads never interleave.
void line(std::string_view text);

} // namespace brindlow::service::log
