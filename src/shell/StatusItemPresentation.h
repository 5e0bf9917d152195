#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/Geometry.h"
#include "shell/AppStateModel.h"

namespace quendix {

// What the status item shows for the program's activity: its image, the
// title beside it, the dot and the value spoken to screen readers. The tray
// has no room for a title, so the views render what fits into the icon and
// put the title in the tooltip. Pure: no state, any thread.
struct StatusItemPresentation {
  enum class Image {
    statusIcon,  // the product mark
    spacer,      // room for the live dot before the running time
    pauseGlyph,  // in the warning colour
    saving,      // the mark with an indeterminate ring beside it
    uploadRing,  // a ring filled to `ringProgress`, or indeterminate
  };
  enum class TitleColor { standard, warning };
  enum class Dot { none, attention, live };

  Image image = Image::statusIcon;
  std::optional<double> ringProgress;
  // Without the leading space the views add; empty: no title.
  std::string title;
  TitleColor titleColor = TitleColor::standard;
  Dot dot = Dot::none;
  std::string spokenValue;

  bool operator==(const StatusItemPresentation&) const = default;
};

// Texts whose dates, durations and numbers depend on the locale.
struct StatusItemLocales {
  std::string app;      // ShellConfirm::appLocale: spoken times
  std::string current;  // the user's locale: percentages
};

// At 3,300 s of recording the title counts down to the hour.
inline constexpr std::int64_t kStatusItemTimeLeftFrom = 3300;
inline constexpr std::int64_t kStatusItemHour = 3600;

StatusItemPresentation statusItemPresentation(const AppStateModel::Activity& activity,
                                              std::int64_t elapsedSeconds, bool needsAttention,
                                              const StatusItemLocales& locales);

// The spoken form of a time: full words, the clock text when the formatter
// gives nothing.
std::string statusItemSpokenTime(std::int64_t seconds, const std::string& locale);

// Keeps the spoken value from changing more than once per 30 s of recording
// time, while the visible time changes every second.
class StatusItemSpokenThrottle {
 public:
  // The value to give the item now, or none to keep the one it has.
  std::optional<std::string> update(AppStateModel::Activity::Kind kind,
                                    std::int64_t elapsedSeconds, const std::string& value);
  // Forgets the value set (the item was made again).
  void reset() { hasValue_ = false; }

 private:
  std::int64_t lastSpokenBucket_ = -1;
  bool hasValue_ = false;
};

// Where the dot sits, in the coordinates of `imageRect` (y up, as the
// status button has it): a 6-point dot at the icon's top-right corner for
// attention, else an 8-point dot centred on the image.
Rect statusDotFrame(StatusItemPresentation::Dot dot, const Rect& imageRect);

// What a click on the item does.
enum class StatusItemClickResult { showMenu, showLauncher, hideLauncher };
// `secondary`: a right click or a click with Control.
StatusItemClickResult statusItemClick(bool secondary, AppStateModel::Activity::Kind kind,
                                      bool launcherShown);

}  // namespace quendix
