#pragma once

#include <optional>
#include <string>

#include "design/HUDIcon.h"
#include "foundation/Clock.h"
#include "foundation/Published.h"

namespace quendix::settings {

// Where the self-update stands, as the Updates pane shows it.
struct UpdateStatus {
  enum class Kind {
    upToDate,        // `checkedAt`: when the last check found nothing, if known
    downloading,     // `progress`: 0 to 1, if known
    readyToRestart,  // `mandatory`: the update installs as soon as the program is idle
    unknown,
    checking,
    installing,
    failed,
    unavailable,  // this build does not update itself
  };
  Kind kind = Kind::unknown;
  std::optional<Clock::WallTime> checkedAt;
  std::optional<double> progress;
  bool mandatory = false;

  static UpdateStatus of(Kind kind) { return {kind, std::nullopt, std::nullopt, false}; }
  static UpdateStatus upToDate(std::optional<Clock::WallTime> checkedAt) {
    return {Kind::upToDate, checkedAt, std::nullopt, false};
  }
  static UpdateStatus downloading(std::optional<double> progress) {
    return {Kind::downloading, std::nullopt, progress, false};
  }
  static UpdateStatus readyToRestart(bool mandatory) {
    return {Kind::readyToRestart, std::nullopt, std::nullopt, mandatory};
  }

  bool operator==(const UpdateStatus&) const = default;
};

// The updater as the pane reads and drives it (the shell's update bridge
// and AppUpdater). Main thread only.
class UpdatesService {
 public:
  virtual ~UpdatesService() = default;
  virtual Published<UpdateStatus>& status() = 0;
  // A recording or another run the update must not interrupt.
  virtual bool isBusy() const = 0;
  virtual std::string shortVersion() const = 0;
  virtual std::string buildNumber() const = 0;
  // "Restart to update": forget the last busy time, install right away,
  // and try the waiting install.
  virtual void installNow() = 0;
  // "Check now": shows the update window and installs a ready update (never
  // while busy), else checks at the user's request.
  virtual void checkNow() = 0;
  // The changelog page in the browser.
  virtual void openChangelog() = 0;
  // The first of the program's own localizations: the language of the
  // relative time.
  virtual std::string appLocale() const { return "en"; }
};

// What the pane shows, worked out each time it is drawn; nothing is kept.
struct UpdatesPresentation {
  std::string identity;  // "Quendix 2.4.0 (57)"
  std::string statusLine;
  design::HUDIcon statusIcon = design::HUDIcon::refresh;
  // Whether this build updates itself at all: the identity row says so only
  // then.
  bool updatesItself = true;
  bool showsRestart = false;
  bool showsCheck = false;
  bool checkEnabled = false;
  bool checkSpinner = false;
  std::optional<std::string> footer;  // "You’re offline."
};

// `now` is the wall time of drawing; `locale` is the program's own for
// the relative time (an ICU locale id such as "en"); the percentage
// follows the process's default locale.
UpdatesPresentation presentUpdates(const UpdateStatus& status, bool isOnline, bool isBusy,
                                   const std::string& shortVersion, const std::string& buildNumber,
                                   Clock::WallTime now, const std::string& locale = "en");

// "5 minutes ago": ICU's relative formatter, full units, numeric.
std::string relativeTimeText(Clock::WallTime date, Clock::WallTime now, const std::string& locale);

}  // namespace quendix::settings
