#include "shell/MenuBarFormatting.h"

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/measfmt.h>
#include <unicode/measunit.h>
#include <unicode/measure.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace quendix {

namespace {

icu::Locale icuLocale(const std::string& name) {
  if (name.empty()) return icu::Locale::getDefault();
  // POSIX names carry a code set and a modifier ICU has no use for.
  return icu::Locale(name.substr(0, name.find_first_of(".@")).c_str());
}

std::string utf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

// Each measure owns a copy of its unit.
std::string formatMeasures(const std::vector<std::pair<icu::MeasureUnit, std::int64_t>>& parts,
                           UMeasureFormatWidth width, const std::string& locale) {
  UErrorCode status = U_ZERO_ERROR;
  icu::MeasureFormat format(icuLocale(locale), width, status);
  if (U_FAILURE(status)) return {};
  std::vector<icu::Measure> measures;
  measures.reserve(parts.size());
  for (const auto& [unit, value] : parts) {
    measures.emplace_back(icu::Formattable(static_cast<int64_t>(value)),
                          new icu::MeasureUnit(unit), status);
    if (U_FAILURE(status)) return {};
  }
  icu::UnicodeString text;
  icu::FieldPosition position;
  format.formatMeasures(measures.data(), static_cast<int32_t>(measures.size()), text, position,
                        status);
  return U_FAILURE(status) ? std::string{} : utf8(text);
}

}  // namespace

std::string userLocale() { return icu::Locale::getDefault().getName(); }

std::string spokenDuration(std::int64_t seconds, const std::string& locale) {
  const std::int64_t value = std::max<std::int64_t>(seconds, 0);
  std::vector<std::pair<icu::MeasureUnit, std::int64_t>> parts;
  if (value >= 3600) parts.emplace_back(icu::MeasureUnit::getHour(), value / 3600);
  parts.emplace_back(icu::MeasureUnit::getMinute(), value % 3600 / 60);
  parts.emplace_back(icu::MeasureUnit::getSecond(), value % 60);
  // Leading zero units go; the last one stays so that 0 still reads "0 seconds".
  auto first = parts.begin();
  while (first + 1 != parts.end() && first->second == 0) ++first;
  parts.erase(parts.begin(), first);
  return formatMeasures(parts, UMEASFMT_WIDTH_WIDE, locale);
}

std::string shortMinutesText(std::int64_t minutes, const std::string& locale) {
  return formatMeasures({{icu::MeasureUnit::getMinute(), minutes}}, UMEASFMT_WIDTH_SHORT, locale);
}

std::string recordingDateText(std::chrono::system_clock::time_point date, const std::string& locale,
                              const std::string& timeZone) {
  return formatDate(date, "dMMMHHmm", locale, timeZone);
}

std::string formatDate(std::chrono::system_clock::time_point date, const std::string& skeleton,
                       const std::string& locale, const std::string& timeZone) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale where = icuLocale(locale);
  std::unique_ptr<icu::DateTimePatternGenerator> generator(
      icu::DateTimePatternGenerator::createInstance(where, status));
  if (U_FAILURE(status)) return {};
  const icu::UnicodeString pattern =
      generator->getBestPattern(icu::UnicodeString::fromUTF8(skeleton), status);
  icu::SimpleDateFormat format(pattern, where, status);
  if (U_FAILURE(status)) return {};
  if (!timeZone.empty())
    format.adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(timeZone)));
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
  icu::UnicodeString text;
  format.format(static_cast<UDate>(millis), text);
  return utf8(text);
}

}  // namespace quendix
