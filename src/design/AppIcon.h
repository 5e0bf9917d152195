#pragma once

#include <string>
#include <string_view>

#include "design/Color.h"

namespace quendix::design {

// The letter of an application's placeholder tile: the first user-perceived
// character of its name (an emoji or an accented letter whole), upper-cased
// where it has an upper case, possibly into several letters (ß gives SS).
// Empty for an empty name. UTF-8 in and out.
std::string appIconLetter(std::string_view name);

// The fixed grey of the placeholder tile; the only HUD colour that is not
// the palette's.
inline constexpr Color kAppIconPlaceholder = Color::hex(0x52525B);

}  // namespace quendix::design
