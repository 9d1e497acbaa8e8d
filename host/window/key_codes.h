/*
 * Declares the lookup from SDL scancodes to set 1 codes.
 */
#pragma once

#include "host/kit/set1_code.h"

#include <SDL_scancode.h>

#include <optional>

namespace frontends {

std::optional<Set1Code> Set1CodeForScancode(SDL_Scancode scancode);

} // namespace frontends
