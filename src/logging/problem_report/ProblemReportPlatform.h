#pragma once

#include <string>
#include <string_view>

#include "foundation/Json.h"

namespace quendix {

// The model family of the machine for a problem report, from its hardware
// model identifier (on Linux the firmware's product name,
// /sys/class/dmi/id/product_name). Apple identifiers map by their family
// prefix ("MacBookAir10,1" -> "MacBook Air"; any other identifier that
// contains "Mac" -> "Mac Studio"); any other machine is named by its product
// name as it stands, or "PC" when the firmware gives none.
std::string deviceModelName(std::string_view identifier);
std::string deviceModelName();

// The platform record sent with every problem report, a JSON object of
// texts with the keys that are known: "app_version", "build_number",
// "os_version" (the kernel's major.minor.patch), "architecture" and
// "device_model".
json::Json platformDetails();

// "6.1.0-18-amd64" -> "6.1.0"; "5.10" -> "5.10.0"; empty when the text does
// not start with a number.
std::string osVersionFromRelease(std::string_view release);

}  // namespace quendix
