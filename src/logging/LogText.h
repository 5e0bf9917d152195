#pragma once

#include <string>
#include <string_view>
#include <vector>

// Text helpers shared by the logger and its file. Internal to this folder's
// library.
namespace quendix::log_text {

// "%.Nf" in the C locale whatever the process locale is, so a metric reads
// "2.500" even in a program that switched to a locale with decimal commas.
std::string fixedDecimals(double value, int decimals);

// Splits well-formed UTF-8 at every line-break character: LF, VT, FF, CR,
// NEL (U+0085), LINE SEPARATOR (U+2028) and PARAGRAPH SEPARATOR (U+2029).
// A CR LF pair gives an empty piece between them, as does a trailing break.
std::vector<std::string_view> splitLines(std::string_view text);

}  // namespace quendix::log_text
