// Outside text (device replies and names, environment values) made safe to
// print on one line: control bytes and bytes past ASCII become escapes.
#pragma once

#include <string>
#include <string_view>

namespace engine {

std::string printableText(std::string_view s);

} // namespace engine
