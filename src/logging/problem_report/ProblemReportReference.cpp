#include "logging/problem_report/ProblemReportReference.h"

#include <charconv>
#include <cstdint>

namespace quendix {

std::string formatReportReference(std::string_view text) {
  static constexpr std::string_view kPrefix = "QDX-";
  // At least this many base-36 digits: a fixed-looking code for small ids.
  static constexpr std::size_t kMinimumDigits = 4;
  if (text.empty()) return std::string(kPrefix);

  std::string_view digits = text;
  const bool negative = digits.front() == '-';
  if (digits.front() == '+' || digits.front() == '-') digits.remove_prefix(1);
  std::uint64_t magnitude = 0;
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
  // Digits only (from_chars would take a second sign), within 64 signed bits.
  const std::uint64_t limit = static_cast<std::uint64_t>(INT64_MAX) + (negative ? 1u : 0u);
  if (digits.empty() || digits.front() < '0' || digits.front() > '9' || error != std::errc{} ||
      end != digits.data() + digits.size() || magnitude > limit) {
    return std::string(kPrefix) + std::string(text);
  }

  static constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string base36;
  do {
    base36.insert(base36.begin(), kDigits[magnitude % 36]);
    magnitude /= 36;
  } while (magnitude != 0);
  if (base36.size() < kMinimumDigits) base36.insert(0, kMinimumDigits - base36.size(), '0');
  return std::string(kPrefix) +
         (negative && base36 != std::string(kMinimumDigits, '0') ? "-" : "") + base36;
}

}  // namespace quendix
