#pragma once

#include "host/kit/set1_code.h"

#include <optional>
#include <string_view>

namespace web {

// The set-1 make code for a browser key, named by KeyboardEvent.code (its
// place on the keyboard, whatever the layout): the same codes as the
// window's table gives for the same keys.
std::optional<frontends::Set1Code> Set1CodeForDomCode(std::string_view code);

} // namespace web
