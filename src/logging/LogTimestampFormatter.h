#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/Clock.h"

namespace quendix {

// The stamp of a log file record, "dd/MMM/yyyy - HH:mm:ss" ("14/Nov/2023 -
// 22:13:20"), written and read back with ICU's date formatting so that both
// ways use the same month abbreviations.
//
// By default the stamp is in the local time zone with the month abbreviation
// of the user's locale (ICU's defaults: LC_ALL, LC_MESSAGES or LANG, and TZ or
// /etc/localtime). Tests pass an ICU locale id ("en_US", "de_DE") and a time
// zone id ("UTC", "Asia/Kolkata") to be independent of the machine.
//
// Not thread-safe: each owner keeps its own instance on one thread (the
// logger's file queue; the excerpt makes one per call).
class LogTimestampFormatter {
 public:
  static constexpr std::string_view kPattern = "dd/MMM/yyyy - HH:mm:ss";

  explicit LogTimestampFormatter(std::string_view localeId = {}, std::string_view timeZoneId = {});
  ~LogTimestampFormatter();
  LogTimestampFormatter(const LogTimestampFormatter&) = delete;
  LogTimestampFormatter& operator=(const LogTimestampFormatter&) = delete;

  // The stamp of `time`; the fraction of the second is dropped. Empty only if
  // ICU could not build a formatter at all.
  std::string format(Clock::WallTime time) const;

  // The time that `stamp` stands for, when the whole text is a stamp of this
  // locale and zone; nothing otherwise. Strict: no lenient roll-over of
  // out-of-range fields and no trailing text.
  std::optional<Clock::WallTime> parse(std::string_view stamp) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quendix
