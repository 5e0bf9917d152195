#include "settings/UpdatesPaneModel.h"

#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/unistr.h>

#include <chrono>
#include <cmath>
#include <memory>

#include "design/PercentText.h"

namespace quendix::settings {

namespace {

std::string utf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace

std::string relativeTimeText(Clock::WallTime date, Clock::WallTime now, const std::string& locale) {
  using namespace std::chrono;
  const double elapsed = duration<double>(now - date).count();
  const double magnitude = std::fabs(elapsed);
  // The largest unit that fits, counted in whole units, as the platform's
  // numeric relative formatter does.
  struct Step {
    double seconds;
    URelativeDateTimeUnit unit;
  };
  static constexpr Step steps[] = {
      {365.0 * 86400, UDAT_REL_UNIT_YEAR}, {30.0 * 86400, UDAT_REL_UNIT_MONTH},
      {7.0 * 86400, UDAT_REL_UNIT_WEEK},   {86400, UDAT_REL_UNIT_DAY},
      {3600, UDAT_REL_UNIT_HOUR},          {60, UDAT_REL_UNIT_MINUTE},
  };
  double count = std::floor(magnitude);
  URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
  for (const Step& step : steps) {
    if (magnitude >= step.seconds) {
      count = std::floor(magnitude / step.seconds);
      unit = step.unit;
      break;
    }
  }
  UErrorCode error = U_ZERO_ERROR;
  icu::RelativeDateTimeFormatter formatter(icu::Locale(locale.c_str()), nullptr, UDAT_STYLE_LONG,
                                           UDISPCTX_CAPITALIZATION_NONE, error);
  if (U_FAILURE(error)) return {};
  icu::UnicodeString text;
  formatter.formatNumeric(elapsed >= 0 ? -count : count, unit, text, error);
  if (U_FAILURE(error)) return {};
  return utf8(text);
}

UpdatesPresentation presentUpdates(const UpdateStatus& status, bool isOnline, bool isBusy,
                                   const std::string& shortVersion, const std::string& buildNumber,
                                   Clock::WallTime now, const std::string& locale) {
  using Kind = UpdateStatus::Kind;
  UpdatesPresentation p;
  p.identity = "Quendix " + (shortVersion.empty() ? std::string("?") : shortVersion) + " (" +
               (buildNumber.empty() ? std::string("1") : buildNumber) + ")";
  switch (status.kind) {
    case Kind::upToDate:
      p.statusIcon = design::HUDIcon::circleCheck;
      if (!status.checkedAt) {
        p.statusLine = "Up to date";
      } else if (now - *status.checkedAt < std::chrono::seconds(60)) {
        p.statusLine = "Up to date · checked just now";
      } else {
        p.statusLine = "Up to date · checked " + relativeTimeText(*status.checkedAt, now, locale);
      }
      break;
    case Kind::downloading:
      p.statusIcon = design::HUDIcon::upload;
      p.statusLine = status.progress
                         ? "Downloading update… " + design::percentText(*status.progress, "")
                         : "Downloading update…";
      break;
    case Kind::readyToRestart:
      p.statusIcon = design::HUDIcon::restart;
      p.statusLine = "Update ready. It installs the next time Quendix is idle.";
      break;
    case Kind::unknown:
      p.statusIcon = design::HUDIcon::refresh;
      p.statusLine = "Not checked yet";
      break;
    case Kind::checking:
      p.statusIcon = design::HUDIcon::refresh;
      p.statusLine = "Checking for updates…";
      break;
    case Kind::installing:
      p.statusIcon = design::HUDIcon::upload;
      p.statusLine = "Installing the update…";
      break;
    case Kind::failed:
      p.statusIcon = design::HUDIcon::alertCircle;
      p.statusLine = "We couldn’t check for updates. We’ll try again later.";
      break;
    case Kind::unavailable:
      p.statusIcon = design::HUDIcon::refresh;
      p.statusLine = "This build doesn’t update itself.";
      break;
  }
  p.showsRestart = status.kind == Kind::readyToRestart && !status.mandatory && !isBusy;
  p.updatesItself = status.kind != Kind::unavailable;
  p.showsCheck = status.kind != Kind::unavailable;
  p.checkEnabled = isOnline && status.kind != Kind::checking;
  p.checkSpinner = status.kind == Kind::checking;
  if (!isOnline) p.footer = "You’re offline.";
  return p;
}

}  // namespace quendix::settings
