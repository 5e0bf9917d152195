#include "design/PercentText.h"

#include <unicode/numfmt.h>

#include <cmath>
#include <memory>

namespace quendix::design {

std::string percentText(double fraction, const std::string& locale) {
  // POSIX names carry a code set and a modifier ICU has no use for.
  const icu::Locale where = locale.empty()
                                ? icu::Locale::getDefault()
                                : icu::Locale(locale.substr(0, locale.find_first_of(".@")).c_str());
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::NumberFormat> format(
      icu::NumberFormat::createPercentInstance(where, status));
  if (U_FAILURE(status) || !format) return {};
  format->setMaximumFractionDigits(0);
  icu::UnicodeString text;
  format->format(std::isfinite(fraction) ? fraction : 0.0, text);
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace quendix::design
