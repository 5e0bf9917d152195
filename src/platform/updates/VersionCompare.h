#pragma once

#include <string_view>

namespace quendix {

// Orders version texts as people read them: runs of digits compare as
// numbers (2.10 is above 2.9), everything else character by character.
// Negative, zero or positive like strcmp.
int compareVersions(std::string_view a, std::string_view b);

}  // namespace quendix
