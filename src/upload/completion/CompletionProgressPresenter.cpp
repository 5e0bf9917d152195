#include "upload/completion/CompletionProgressPresenter.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "foundation/Text.h"

namespace quendix {

CompletionProgressPresenter::CompletionProgressPresenter(Handler handler)
    : handler_(std::move(handler)) {}

void CompletionProgressPresenter::report(double fraction, std::string_view message) {
  if (!handler_) {
    std::lock_guard lock(lock_);
    lastProgress_ = std::max(lastProgress_, fraction);  // NaN never wins
    return;
  }
  std::string shown = displayMessage(message);
  std::unique_lock lock(lock_);
  lastProgress_ = std::max(lastProgress_, fraction);
  undelivered_.emplace_back(lastProgress_, std::move(shown));
  if (delivering_) return;  // the thread delivering hands it over in turn
  delivering_ = true;
  while (!undelivered_.empty()) {
    auto [value, text] = std::move(undelivered_.front());
    undelivered_.pop_front();
    lock.unlock();
    try {
      handler_(value, text);
    } catch (...) {
      lock.lock();
      delivering_ = false;
      throw;
    }
    lock.lock();
  }
  delivering_ = false;
}

double CompletionProgressPresenter::lastProgress() const {
  std::lock_guard lock(lock_);
  return lastProgress_;
}

std::string CompletionProgressPresenter::displayMessage(std::string_view raw) {
  const std::string lower = asciiLowercased(raw);
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kRules = {{
      {"metadata", "Understanding your recording flow..."},
      {"event", "Understanding your recording flow..."},
      {"timeline", "Understanding your recording flow..."},
      {"companion", "Syncing recording metadata..."},
      {"uploaded", "Syncing recording metadata..."},
      {"uploading recording", "Securely syncing your recording..."},
      {"main video", "Securely syncing your recording..."},
      {"final", "Final touches in progress..."},
  }};
  for (const auto& [word, shown] : kRules) {
    if (lower.find(word) != std::string::npos) return std::string(shown);
  }
  if (lower.find("ready") != std::string::npos || lower.find("opening") != std::string::npos) {
    return std::string(raw);
  }
  return "Quendix is preparing your recording...";
}

}  // namespace quendix
