#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "design/panels/DSHUDPanel.h"
#include "design/panels/Screens.h"
#include "foundation/Subscription.h"

namespace quendix {

class UploadCardController;

// The card panels of the upload jobs: one floating panel per job, made at
// its first visible layout, standing in a column in the top corner of the
// tray's screen; panels of cards the controller does not show are ordered
// out, those of removed jobs fade away. Also the short notice beside them.
//
// Main thread only.
class UploadCardPanels : public std::enable_shared_from_this<UploadCardPanels> {
 public:
  struct Dependencies {
    const design::Screens* screens = nullptr;
    // The tray icon's frame, when it has one on screen.
    std::function<std::optional<BottomLeftOriginRect>()> trayIconFrame;
    // Windows the cards and the notice leave uncovered besides the tray
    // icon (the Notes panel).
    std::function<std::vector<BottomLeftOriginRect>()> keepClear;
    std::function<bool()> rightToLeft = [] { return false; };
    // A card panel (level 3, takes keys, hidden from capture, radius 12,
    // self-sizing) hosting the card of the job with this id.
    std::function<std::shared_ptr<design::DSHUDPanel>(const std::string& id)> makeCardPanel;
    // A notice panel (the same, without keys) hosting `text`.
    std::function<std::shared_ptr<design::DSHUDPanel>(const std::string& text)> makeNoticePanel;
    // Whether the job still exists.
    std::function<bool(const std::string& id)> jobExists;
    // Asks for a new layout (the controller's), after a card changed size.
    std::function<void()> relayout;
    // The rules the panels are shown and hidden by; null throws
    // std::invalid_argument from `make`.
    const design::HUDPanelSupport* support = nullptr;
  };

  static constexpr double kSlideOffset = 8;
  static constexpr std::chrono::seconds kNoticeLife{3};

  static std::shared_ptr<UploadCardPanels> make(Dependencies dependencies);
  // Follows `controller`'s layouts and answers its on-screen question.
  static std::shared_ptr<UploadCardPanels> attach(UploadCardController& controller,
                                                  Dependencies dependencies);

  // Places the cards of these jobs, top to bottom.
  void layout(const std::vector<std::string>& visibleIds);
  bool isOnScreen(const std::string& id) const;
  // Shows `text` for three seconds; a second notice replaces the first.
  void showNotice(const std::string& text);

  // The frames of the cards and the notice on screen now, for the surfaces
  // that keep clear of them.
  std::vector<BottomLeftOriginRect> shownFrames() const;
  // Runs after the cards or the notice were placed.
  std::function<void()> onPlaced;

  design::DSHUDPanel* panel(const std::string& id) const;
  design::DSHUDPanel* noticePanel() const { return notice_.get(); }

 private:
  explicit UploadCardPanels(Dependencies dependencies) : deps_(std::move(dependencies)) {}
  const design::HUDPanelSupport& support() const;
  // The status item's frame (its own window when no tray hosts it) and the
  // dependencies' frames.
  std::vector<BottomLeftOriginRect> keepClear() const;

  Dependencies deps_;
  std::map<std::string, std::shared_ptr<design::DSHUDPanel>> panels_;
  std::shared_ptr<design::DSHUDPanel> notice_;
  std::uint64_t noticeRound_ = 0;
};

}  // namespace quendix
