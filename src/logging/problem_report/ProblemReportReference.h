#pragma once

#include <string>
#include <string_view>

namespace quendix {

// The reference code shown for a problem report: for a decimal integer
// (optional sign, ASCII digits, 64-bit), "QDX-" and the number in upper-case
// base 36 padded with "0" to at least four characters ("42" -> "QDX-0016");
// for any other text, "QDX-" and the text unchanged; "QDX-" for an empty
// text. Pure.
std::string formatReportReference(std::string_view text);

}  // namespace quendix
