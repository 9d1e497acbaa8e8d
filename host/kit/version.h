#pragma once

#include <string>

namespace frontends {

// The project's version as the build gives it ("1.0.0").
std::string BuildVersion();
// The commit the build was made from, short, with "-modified" when the
// tree had changes; empty for a build outside a git checkout.
std::string BuildCommit();

} // namespace frontends
