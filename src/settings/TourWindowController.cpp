#include "settings/TourWindowController.h"

#include "foundation/DispatchQueue.h"
#include "foundation/UserDefaults.h"
#include "logging/Logger.h"

namespace quendix::settings {

bool pausesTour(RecorderActivity activity) {
  switch (activity) {
    case RecorderActivity::countdown:
    case RecorderActivity::recording:
    case RecorderActivity::paused:
    case RecorderActivity::saving:
      return true;
    case RecorderActivity::idle:
    case RecorderActivity::uploading:
      return false;
  }
  return false;
}

TourWindowController::TourWindowController(Environment environment)
    : env_(std::move(environment)) {}

TourWindowController::~TourWindowController() = default;

void TourWindowController::show(bool autoplay, std::function<void()> onClose) {
  // Written first, so a missing video is not offered again at next launch.
  env_.defaults->set(kSeenVersionKey, 1);

  if (onClose) {
    if (onClose_) {
      onClose_ = [first = std::move(onClose_), second = std::move(onClose)] {
        first();
        second();
      };
    } else {
      onClose_ = std::move(onClose);
    }
  }

  if (!window_) {
    const auto video = env_.locateVideo ? env_.locateVideo() : std::nullopt;
    if (!video) {
      Logger::shared().log("Tour: OnboardingTour.mp4 is missing from the bundle",
                           Logger::kErrorLevel, "TourWindowController", "show(autoplay:onClose:)");
      if (auto callback = std::exchange(onClose_, nullptr)) callback();
      return;
    }
    auto model =
        std::make_shared<TourModel>(env_.makePlayer(*video), *env_.defaults, env_.localization);
    const std::weak_ptr<char> alive = alive_;
    window_ = env_.makeWindow(
        model,
        [this, alive] {
          if (alive.lock()) closeWindow();
        },
        [this, alive] {
          if (alive.lock()) windowWillClose();
        });
    model_ = std::move(model);

    if (env_.activity) {
      // One turn later: a recording that starts with the window already
      // open, or before it, is seen with its settled value.
      auto* activity = env_.activity;
      const std::weak_ptr<TourModel> weakModel = model_;
      activityObserver_ = activity->subscribe([activity, weakModel](const RecorderActivity&) {
        DispatchQueue::main().async([activity, weakModel] {
          const auto model = weakModel.lock();
          if (model && pausesTour(activity->value())) model->player().pause();
        });
      });
    }
  }

  window_->show(true, kContentSize, kMinContentSize);
  if (env_.activateApplication) env_.activateApplication();

  if (autoplay) {
    model_->playFromStart();
  } else if (!model_->hasStarted.value()) {
    model_->player().seek(kPosterSeconds);
  }
}

void TourWindowController::closeWindow() {
  if (window_) window_->performClose();
}

void TourWindowController::windowWillClose() {
  if (model_) {
    model_->stop();
    model_.reset();
  }
  activityObserver_.reset();
  // The window is inside its own close; it goes one turn later.
  if (auto window = std::exchange(window_, nullptr))
    DispatchQueue::main().async([window = std::move(window)] {});
  if (auto callback = std::exchange(onClose_, nullptr)) callback();
}

}  // namespace quendix::settings
