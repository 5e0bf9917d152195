#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "foundation/Geometry.h"
#include "foundation/Published.h"
#include "foundation/Subscription.h"
#include "settings/TourModel.h"

namespace quendix {
class UserDefaults;
}

namespace quendix::settings {

// What the recorder is doing, as far as the tour cares.
enum class RecorderActivity { idle, countdown, recording, paused, saving, uploading };
// A countdown, a recording (running or paused) and its saving pause the
// tour; idle and uploading leave it alone.
bool pausesTour(RecorderActivity activity);

// The window that shows a tour (the Qt one is widgets/TourWindow.h).
class TourWindow {
 public:
  virtual ~TourWindow() = default;
  // Sizes and places a hidden window, then brings it to the front.
  virtual void show(bool focusContent, Size size, Size minSize) = 0;
  // As the window's close button; the window reports its closing.
  virtual void performClose() = 0;
};

// The single owner of the tour window: opens it (or brings the open one
// forward), starts or poses the video, pauses it when a recording starts,
// and tells its callers once the window has closed.
//
//   controller.show(/*autoplay=*/false, [] { showLauncher(); });
//   // the tour waits on its poster frame; closing it shows the launcher
//
// Main thread only. Blocks it leaves on the main queue hold it weakly.
class TourWindowController {
 public:
  static constexpr const char* kSeenVersionKey = "tour.seenVersion";
  static constexpr const char* kVideoFileName = "OnboardingTour.mp4";
  // The frame shown behind the play button before playback starts.
  static constexpr double kPosterSeconds = 7.5;
  // 52 (title band) + 630 (1120 at 16:9) + 60 (footer).
  static constexpr Size kContentSize{1120, 742};
  // 52 + 405 (720 at 16:9) + 60.
  static constexpr Size kMinContentSize{720, 517};

  struct Environment {
    UserDefaults* defaults = nullptr;
    // The tour video; none when it is missing.
    std::function<std::optional<std::filesystem::path>()> locateVideo;
    std::function<std::shared_ptr<MediaPlayer>(const std::filesystem::path&)> makePlayer;
    // A window showing the tour view over `model`. The view's Close runs
    // `closeWindow`; the window runs `willClose` once as it closes, on the
    // main thread.
    std::function<std::shared_ptr<TourWindow>(std::shared_ptr<TourModel> model,
                                              std::function<void()> closeWindow,
                                              std::function<void()> willClose)>
        makeWindow;
    // Brings the program to the front, ignoring other programs.
    std::function<void()> activateApplication;
    // The recorder's activity; none never pauses the tour.
    Published<RecorderActivity>* activity = nullptr;
    // The first of the program's preferred localizations.
    std::string localization = "en";
  };

  explicit TourWindowController(Environment environment);
  ~TourWindowController();
  TourWindowController(const TourWindowController&) = delete;
  TourWindowController& operator=(const TourWindowController&) = delete;

  // Marks the tour seen, queues `onClose` after any callback already
  // waiting, opens or raises the window, then plays from the start
  // (`autoplay`) or poses an unstarted video on its poster frame. Without
  // the video no window opens and the waiting callbacks run at once.
  void show(bool autoplay, std::function<void()> onClose = {});
  // As the window's close button; nothing without a window.
  void closeWindow();
  // The window is closing: stops the model, ends the observers, lets the
  // window go and runs the waiting callbacks.
  void windowWillClose();

  bool hasWindow() const { return static_cast<bool>(window_); }
  TourModel* model() const { return model_.get(); }

 private:
  Environment env_;
  std::shared_ptr<TourWindow> window_;
  std::shared_ptr<TourModel> model_;
  std::function<void()> onClose_;
  Subscription activityObserver_;
  // Blocks left on the main queue check it before touching the controller.
  std::shared_ptr<char> alive_ = std::make_shared<char>();
};

}  // namespace quendix::settings
