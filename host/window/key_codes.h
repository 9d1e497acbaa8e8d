#pragma once

#include "platform/frontends/common/set1_code.h"

#include <SDL_scancode.h>

#include <optional>

namespace frontends {

std::optional<Set1Code> Set1CodeForScancode(SDL_Scancode scancode);

} // namespace frontends
