#include "window_sizing/RecordingPreparationManager.h"

#include <chrono>
#include <cmath>

#include "foundation/Clock.h"
#include "logging/Logger.h"

namespace quendix {

namespace {

// After a successful activation the window manager needs a moment before
// the raise; after a refused one a shorter pause before the next attempt.
constexpr auto kAfterActivation = std::chrono::milliseconds(50);
constexpr auto kAfterFailedActivation = std::chrono::milliseconds(20);
// A raise needs a match on title, position or a close size.
constexpr int kMinimumRaiseScore = 3;

struct Method {
  ActivationOptions options;
  const char* name;
};
constexpr Method kMethods[] = {
    {ActivationOptions::allWindows, "activateAllWindows"},
    {ActivationOptions::ignoringOtherApps, "activateIgnoringOtherApps"},
    {ActivationOptions::none, "default activation"},
};

}  // namespace

RecordingPreparationManager::RecordingPreparationManager(std::shared_ptr<WindowServer> server)
    : server_(std::move(server)) {}

void RecordingPreparationManager::focusAndMakeVisibleForWindow(const CaptureWindow* window,
                                                              bool /*performWindowModifications*/) {
  using Kind = RecordingPreparationError::Kind;
  if (!window) throw RecordingPreparationError(Kind::windowNotFound);
  const std::uint32_t number = window->windowID;
  const auto list = server_->onScreenWindows();
  if (!list) throw RecordingPreparationError(Kind::windowFocusFailed);
  std::optional<pid_t> pid;
  for (const auto& entry : *list) {
    if (entry.windowNumber == number && entry.ownerPID) {
      pid = entry.ownerPID;
      break;
    }
  }
  if (!pid) {
    Logger::error("Window with ID " + std::to_string(number) +
                  " not found in window list during focus operation");
    throw RecordingPreparationError(Kind::windowNotFound);
  }
  if (!server_->isApplicationRunning(*pid)) {
    throw RecordingPreparationError(Kind::applicationActivationFailed);
  }
  const bool activated = tryActivateApplication(*pid);
  if (!activated) {
    Logger::warning("Application activation returned false, but continuing with window focusing...");
  }
  bringSpecificWindowToFrontSimple(*pid, number);
  if (!activated) Logger::info("Window focusing succeeded despite application activation issues");
}

bool RecordingPreparationManager::tryActivateApplication(pid_t pid) {
  if (server_->isApplicationActive(pid)) {
    Logger::info("Application is already active, skipping activation");
    return true;
  }
  for (const auto& method : kMethods) {
    Logger::debug(std::string("Trying application activation with ") + method.name);
    if (server_->activateApplication(pid, method.options)) {
      Logger::info(std::string("Application activation successful with ") + method.name);
      Clock::current().sleepFor(kAfterActivation);
      return true;
    }
    Clock::current().sleepFor(kAfterFailedActivation);
  }
  Logger::warning("All application activation methods failed, but this might not be critical");
  return false;
}

std::optional<RecordingPreparationManager::TargetWindowInfo>
RecordingPreparationManager::targetWindowInfo(std::uint32_t windowId) {
  const auto list = server_->onScreenWindows();
  if (!list) return std::nullopt;
  for (const auto& entry : *list) {
    if (entry.windowNumber == windowId && entry.bounds) {
      return TargetWindowInfo{entry.title, *entry.bounds};
    }
  }
  return std::nullopt;
}

int RecordingPreparationManager::matchScore(WindowElement element,
                                            const std::optional<std::string>& title,
                                            const Rect& bounds) {
  int score = 0;
  if (title && !title->empty() && server_->elementTitle(element) == title) score += 10;
  const auto position = server_->elementPosition(element);
  const auto size = server_->elementSize(element);
  if (position && size) {
    if (std::abs(position->x - bounds.x) <= 200 && std::abs(position->y - bounds.y) <= 200) {
      score += 3;
    }
    const double dw = std::abs(size->width - bounds.width);
    const double dh = std::abs(size->height - bounds.height);
    if (dw <= 150 && dh <= 150) score += 2;
    if (dw <= 75 && dh <= 75) score += 1;
  }
  return score;
}

bool RecordingPreparationManager::raiseWindow(WindowElement element) {
  const bool main = server_->setElementMain(element) == ElementResult::success;
  const bool focused = server_->setElementFocused(element) == ElementResult::success;
  const bool raised = server_->raiseElement(element) == ElementResult::success;
  return main || focused || raised;
}

void RecordingPreparationManager::bringSpecificWindowToFrontSimple(pid_t windowPID,
                                                                   std::uint32_t targetWindowId) {
  const auto target = targetWindowInfo(targetWindowId);
  if (!target) {
    Logger::warning("Could not get target window info for window ID: " +
                    std::to_string(targetWindowId));
    return;
  }
  const auto elements = server_->applicationWindows(windowPID);
  if (!elements) {
    Logger::warning("Could not get window list for accessibility, but application was activated");
    return;
  }
  std::optional<WindowElement> kept;
  int keptScore = 0;
  for (const auto element : *elements) {
    const int score = matchScore(element, target->title, target->bounds);
    if (score > keptScore) {
      keptScore = score;
      kept = element;
    }
  }
  if (kept && keptScore >= kMinimumRaiseScore && raiseWindow(*kept)) {
    Logger::info("Successfully brought window to front using simple method (match score: " +
                 std::to_string(keptScore) + ")");
    return;
  }
  Logger::warning(
      "Could not specifically focus target window using simple method, but application was "
      "activated");
}

}  // namespace quendix
