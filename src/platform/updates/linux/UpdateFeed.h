#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "platform/updates/Updater.h"

namespace quendix {

// The items of a feed whose signature was already checked:
//   {"items": [{"version", "displayVersion", "critical", "informationOnly",
//               "url", "length", "sha256"}]}
// An installable item needs a url, a positive length, a 64-digit sha256 and
// a version that can name a folder. Throws UpdateError for a feed that is
// not of this form.
std::vector<UpdateItem> parseUpdateFeed(std::string_view bytes);

// The newest item above `current` (2.10 is above 2.9); equal and lower ones
// are never offered.
std::optional<UpdateItem> newestUpdateAbove(const std::vector<UpdateItem>& items,
                                            std::string_view current);

}  // namespace quendix
