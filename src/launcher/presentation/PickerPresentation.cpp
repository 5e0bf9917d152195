#include "launcher/presentation/PickerPresentation.h"

namespace quendix::launcher {

namespace {
constexpr std::string_view kDot = " \u00B7 ";
}  // namespace

std::string windowCountText(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " window" : " windows");
}

std::size_t pickerWindowTotal(const std::vector<PickerApp>& apps) {
  std::size_t total = 0;
  for (const auto& app : apps) total += app.windows.size();
  return total;
}

std::optional<std::uint32_t> pickerChosenWindowID(const std::optional<LauncherWindowCard>& card) {
  if (card && card->isChosen) return card->id;
  return std::nullopt;
}

PickerReturn pickerReturn(std::optional<std::uint32_t> highlight,
                          std::optional<std::uint32_t> chosenWindowID) {
  if (highlight) return {PickerReturn::Kind::choose, *highlight};
  if (chosenWindowID) return {PickerReturn::Kind::start, *chosenWindowID};
  return {};
}

const PickerWindow* singleWindow(const PickerApp& app) {
  return app.windows.size() == 1 ? &app.windows.front() : nullptr;
}

bool pickerShownOpen(const PickerVisibleApp& entry) {
  return entry.open && singleWindow(entry.app) == nullptr;
}

PickerAppRowPresentation pickerAppRow(const PickerVisibleApp& entry,
                                      std::optional<std::uint32_t> highlight,
                                      std::optional<std::uint32_t> chosenWindowID) {
  const PickerApp& app = entry.app;
  const PickerWindow* single = singleWindow(app);
  const bool shownOpen = pickerShownOpen(entry);
  PickerAppRowPresentation p;
  const bool namedByTitle = single && !single->title.empty();
  p.name = namedByTitle ? single->title : app.name;
  p.detail = namedByTitle ? app.name : app.frontWindowTitle();
  if (single && single->tag) p.detail += std::string(kDot) + *single->tag;
  p.trailing = single ? single->sizeText : windowCountText(app.windows.size());
  p.spokenLabel = single ? app.name + ", " + single->title + ", " + single->sizeText
                         : app.name + ", " + app.frontWindowTitle() + ", " + p.trailing;
  p.spokenHint = single ? "Records this window" : "Records its front window";
  p.hasDisclosure = single == nullptr;
  p.disclosureSpokenLabel = (shownOpen ? "Hide " : "Show ") + app.name + " windows";
  p.enabled = app.bestWindowID.has_value();
  p.selected = highlight && app.bestWindowID && *highlight == *app.bestWindowID && !shownOpen;
  if (chosenWindowID && !shownOpen) {
    for (const auto& window : app.windows) {
      if (window.id == *chosenWindowID) p.holdsChosen = true;
    }
  }
  return p;
}

PickerWindowRowPresentation pickerWindowRow(const PickerWindow& window,
                                            std::optional<std::uint32_t> highlight,
                                            std::optional<std::uint32_t> chosenWindowID) {
  PickerWindowRowPresentation p;
  p.chosen = chosenWindowID == window.id;
  p.selected = p.chosen || highlight == window.id;
  p.enabled = !window.isBlocked;
  p.opacity = window.isBlocked ? 0.5 : 1;
  p.spokenLabel = window.title;
  if (window.tag) p.spokenLabel += ", " + *window.tag;
  p.spokenLabel += ", " + window.sizeText;
  return p;
}

PickerLastUsedPresentation pickerLastUsedRow(const PickerLastUsed& lastUsed,
                                             std::optional<std::uint32_t> highlight,
                                             std::optional<std::uint32_t> chosenWindowID) {
  PickerLastUsedPresentation p;
  p.caption = lastUsed.appName + (lastUsed.sameSize ? " \u00B7 same title and size as last time"
                                                    : " \u00B7 same title as last time");
  p.spokenLabel =
      "Last used: " + lastUsed.appName + ", " + lastUsed.title + ", " + lastUsed.sizeText;
  p.selected = chosenWindowID == lastUsed.windowID || highlight == lastUsed.windowID;
  return p;
}

PickerEmptyState pickerEmptyState(bool hasApps, std::string_view queryAsTyped) {
  PickerEmptyState p;
  p.title = hasApps ? "No apps or windows match \u201C" + std::string(queryAsTyped) + "\u201D"
                    : "No windows to record";
  p.showsClearSearch = !queryAsTyped.empty();
  return p;
}

PickerListContent pickerListContent(bool windowsLoading, bool hasApps, bool hasVisibleApps) {
  if (windowsLoading && !hasApps) return PickerListContent::findingWindows;
  return hasVisibleApps ? PickerListContent::apps : PickerListContent::empty;
}

std::string pickerFooterText(const std::optional<LauncherWindowCard>& card) {
  if (pickerChosenWindowID(card)) {
    return card->appName + std::string(kDot) + card->title +
           " is in front and outlined. Press Enter to record it.";
  }
  return "Nothing moves until you choose. Click an app to record its front window, or open it "
         "to pick one.";
}

}  // namespace quendix::launcher
