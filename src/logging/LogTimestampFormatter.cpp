#include "logging/LogTimestampFormatter.h"

#include <unicode/locid.h>
#include <unicode/parsepos.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <chrono>
#include <string>

namespace quendix {

struct LogTimestampFormatter::Impl {
  std::unique_ptr<icu::SimpleDateFormat> format;
};

LogTimestampFormatter::LogTimestampFormatter(std::string_view localeId, std::string_view timeZoneId)
    : impl_(std::make_unique<Impl>()) {
  const icu::Locale locale =
      localeId.empty() ? icu::Locale::getDefault() : icu::Locale(std::string(localeId).c_str());
  UErrorCode status = U_ZERO_ERROR;
  auto format = std::make_unique<icu::SimpleDateFormat>(
      icu::UnicodeString::fromUTF8(icu::StringPiece(kPattern.data(), kPattern.size())), locale,
      status);
  if (U_FAILURE(status)) return;
  if (!timeZoneId.empty()) {
    format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(
        icu::StringPiece(timeZoneId.data(), static_cast<int32_t>(timeZoneId.size())))));
  }
  format->setLenient(false);
  impl_->format = std::move(format);
}

LogTimestampFormatter::~LogTimestampFormatter() = default;

std::string LogTimestampFormatter::format(Clock::WallTime time) const {
  if (!impl_->format) return {};
  const auto millis = std::chrono::duration<double, std::milli>(time.time_since_epoch()).count();
  icu::UnicodeString text;
  impl_->format->format(static_cast<UDate>(millis), text);
  std::string out;
  text.toUTF8String(out);
  return out;
}

std::optional<Clock::WallTime> LogTimestampFormatter::parse(std::string_view stamp) const {
  if (!impl_->format) return std::nullopt;
  const icu::UnicodeString text = icu::UnicodeString::fromUTF8(
      icu::StringPiece(stamp.data(), static_cast<int32_t>(stamp.size())));
  icu::ParsePosition position(0);
  const UDate millis = impl_->format->parse(text, position);
  if (position.getErrorIndex() >= 0 || position.getIndex() != text.length()) return std::nullopt;
  return Clock::WallTime(std::chrono::duration_cast<Clock::WallTime::duration>(
      std::chrono::duration<double, std::milli>(millis)));
}

}  // namespace quendix
