#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "launcher/LauncherModel.h"

namespace quendix::launcher {

// What the window picker shows of the model, row by row. The rows
// themselves (which applications, which windows, open or closed, the "Last
// used" row) come from the model's `pickerVisibleRows`, which the arrow keys
// walk too.

// "1 window", "3 windows".
std::string windowCountText(std::size_t count);
// The header's count: every window of every application, whatever the
// search hides.
std::size_t pickerWindowTotal(const std::vector<PickerApp>& apps);

// The window the user picked (the card's window when chosen), if any.
std::optional<std::uint32_t> pickerChosenWindowID(const std::optional<LauncherWindowCard>& card);

// What Return does on the picker page: choose the highlighted window, else
// start with the picked one, else nothing.
struct PickerReturn {
  enum class Kind { nothing, choose, start };
  Kind kind = Kind::nothing;
  std::uint32_t windowID = 0;

  friend bool operator==(const PickerReturn&, const PickerReturn&) = default;
};
PickerReturn pickerReturn(std::optional<std::uint32_t> highlight,
                          std::optional<std::uint32_t> chosenWindowID);

// The only window of an application (its whole list, before the search).
const PickerWindow* singleWindow(const PickerApp& app);
// Window rows show under an application only when it is open and has more
// than one window.
bool pickerShownOpen(const PickerVisibleApp& entry);

// An application's row.
struct PickerAppRowPresentation {
  // The bold line: a single window's title when it has one (an X
  // application's name is often its raw class), else the application's name.
  std::string name;
  // Under it: the application's name, or the front window's title, and a
  // single window's tag.
  std::string detail;
  std::string trailing;  // a single window's size, else the window count
  std::string spokenLabel;
  std::string spokenHint;
  bool hasDisclosure = false;
  std::string disclosureSpokenLabel;
  bool enabled = false;
  bool selected = false;
  // The `selBg` plate behind a closed application holding the chosen window.
  bool holdsChosen = false;
};
PickerAppRowPresentation pickerAppRow(const PickerVisibleApp& entry,
                                      std::optional<std::uint32_t> highlight,
                                      std::optional<std::uint32_t> chosenWindowID);

// A window row.
struct PickerWindowRowPresentation {
  bool selected = false;
  bool chosen = false;  // shows the check mark
  bool enabled = true;
  double opacity = 1;
  std::string spokenLabel;
};
PickerWindowRowPresentation pickerWindowRow(const PickerWindow& window,
                                            std::optional<std::uint32_t> highlight,
                                            std::optional<std::uint32_t> chosenWindowID);

// The "Last used" row.
struct PickerLastUsedPresentation {
  std::string caption;
  std::string spokenLabel;
  bool selected = false;
};
PickerLastUsedPresentation pickerLastUsedRow(const PickerLastUsed& lastUsed,
                                             std::optional<std::uint32_t> highlight,
                                             std::optional<std::uint32_t> chosenWindowID);

// The list when no application is shown: the title quotes the query as
// typed; "Clear search" only for a query that is not empty as typed.
struct PickerEmptyState {
  std::string title;
  bool showsClearSearch = false;
};
PickerEmptyState pickerEmptyState(bool hasApps, std::string_view queryAsTyped);

// What the list area holds.
enum class PickerListContent { findingWindows, apps, empty };
PickerListContent pickerListContent(bool windowsLoading, bool hasApps, bool hasVisibleApps);

// The footer's line.
std::string pickerFooterText(const std::optional<LauncherWindowCard>& card);

}  // namespace quendix::launcher
