#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace quendix {

// Locale-aware texts of the status item and its menu, through ICU. `locale`
// is an ICU or POSIX locale name ("en_GB", "de_DE.UTF-8"); an empty one is
// the process default. Any thread.

// The user's locale as ICU reads it from the environment ("en_GB"); what
// the status item's `currentLocale` and ShellConfirm::appLocale take.
std::string userLocale();

// A duration spoken in full words, minutes and seconds below an hour and
// hours, minutes and seconds from an hour, leading zero units dropped:
// "1 minute, 5 seconds". A negative value counts as 0.
std::string spokenDuration(std::int64_t seconds, const std::string& locale);

// Whole minutes in the short unit style: "5 min".
std::string shortMinutesText(std::int64_t minutes, const std::string& locale);

// A date in the locale's best pattern for `skeleton` (an ICU skeleton such as
// "dMMM" or "dMMMHHmm"), in `timeZone` (an Olson id; empty: the default).
std::string formatDate(std::chrono::system_clock::time_point date, const std::string& skeleton,
                       const std::string& locale, const std::string& timeZone = {});

// A recording's date and time as the menus and the upload cards name it
// ("16 Dec, 10:07" in en_GB, "Dec 16, 10:07" in en_US): one format, the
// locale's.
std::string recordingDateText(std::chrono::system_clock::time_point date, const std::string& locale,
                              const std::string& timeZone = {});

}  // namespace quendix
