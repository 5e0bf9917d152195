#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "design/Announcer.h"
#include "design/panels/DSHUDPanel.h"
#include "design/panels/HUDPanelSupport.h"
#include "design/panels/Screens.h"
#include "foundation/Clock.h"
#include "foundation/DispatchTimer.h"
#include "foundation/Geometry.h"
#include "foundation/Required.h"
#include "recording_hud/CountdownModel.h"

namespace quendix::hud {

// The countdown card before a recording: counts the seconds, says the
// recording is starting, and shows a failed start. While it counts over a
// target it also outlines that target.
//
// Main thread only. Timers and delayed work run on the main queue on
// `Clock::current()`; each is stopped by close, reset, a failure and every
// new show, so nothing late lands on a newer countdown.
class CountdownController : public design::PanelOwner,
                            public std::enable_shared_from_this<CountdownController> {
 public:
  // The outline's window: borderless, transparent, never takes input or the
  // keyboard, level 25, left out of captures.
  struct OutlineSettings {
    BottomLeftOriginRect frame;
    double cornerRadius = 0;
    bool operator==(const OutlineSettings&) const = default;
  };
  using OutlineFactory =
      std::function<std::shared_ptr<design::PanelWindow>(const OutlineSettings&)>;

  // The card's window, its content drawn from the controller's model.
  using CardFactory = std::function<std::shared_ptr<design::PanelWindow>(
      const design::DSHUDPanel::WindowSettings&, CountdownModel&)>;

  struct Environment {
    design::Announcer& announcer;
    const design::Screens& screens;
    Required<CardFactory> cardWindows;
    Required<OutlineFactory> outlineWindows;
    const design::HUDPanelSupport& panelSupport;
    // Whether the desktop asks for reduced motion now.
    Required<std::function<bool()>> reduceMotion;
    // Opens the launcher under the status item, keeping the chosen window.
    Required<std::function<void()>> showLauncherKeepingWindow;
  };

  // Where the card goes: over a recording target (outlined, card centred on
  // it) or only on the screen that holds the rectangle.
  struct Target {
    BottomLeftOriginRect frame;
    bool isTarget = true;
  };

  static constexpr double outlineFlashSeconds = 0.4;
  static constexpr double lateCardSeconds = 1.0;
  static constexpr double slowSeconds = 5.0;
  static constexpr double cardMargin = 8;
  // A failed start within this long after a close comes back on the card.
  static constexpr double startErrorWindowSeconds = 3.0;

  static std::shared_ptr<CountdownController> make(Environment environment);

  void show(std::int64_t seconds, std::optional<std::string> caption, std::optional<Target> target,
            std::function<void()> onCancel, std::function<void()> onStartNow);
  void showStarting();
  void showFailure(const std::string& reason, std::function<void()> onTryAgain,
                   std::function<void()> onCopyDetails);
  // Ends with a fade.
  void close();
  // Ends at once.
  void reset();

  // Whether a start error now belongs on this card (it is up, or was closed
  // by the program less than 3 s ago) rather than in a launcher banner.
  bool takesStartError() const;

  // Set by the start flow for the next countdowns without a caption.
  std::optional<std::string> nextTargetText;
  // Corner radius of the next outline only (13 for a window).
  double nextOutlineRadius = 0;

  CountdownModel& model() { return model_; }
  bool isShowing() const { return isShowing_; }
  std::optional<Clock::TimePoint> closedAt() const { return closedAt_; }
  const std::shared_ptr<design::DSHUDPanel>& panel() const { return panel_; }
  const std::shared_ptr<design::PanelWindow>& outline() const { return outline_; }

  bool wantsPanelShown() const override { return isShowing_; }

  explicit CountdownController(Environment environment);
  ~CountdownController() override;
  CountdownController(const CountdownController&) = delete;
  CountdownController& operator=(const CountdownController&) = delete;

 private:
  void showOutline(const BottomLeftOriginRect& around, bool flashOnly);
  void presentCard();
  void refitKeepingCentre();
  void startTickTimer();
  void startSlowTimer();
  void stopTimers();
  void cancelFromCard(const std::function<void()>& callerCancel);
  void backToLauncher();
  void removeOutline();
  void after(double seconds, std::uint64_t CountdownController::*generation,
             std::function<void()> work);

  Environment env_;
  CountdownModel model_;
  std::shared_ptr<design::DSHUDPanel> panel_;
  std::shared_ptr<design::PanelWindow> outline_;
  std::unique_ptr<DispatchTimer> tickTimer_;
  // Bumped to call off the pending slow caption or late card.
  std::uint64_t slowGeneration_ = 0;
  std::uint64_t lateCardGeneration_ = 0;
  std::optional<design::ScreenInfo> targetScreen_;
  std::optional<BottomLeftOriginRect> targetFrame_;
  bool isShowing_ = false;
  std::optional<Clock::TimePoint> closedAt_;
};

}  // namespace quendix::hud
