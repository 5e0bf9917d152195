#include "capture/screen/QuendixWindowExclusionHelper.h"

#include "foundation/DispatchQueue.h"
#include "logging/Logger.h"

namespace quendix {

QuendixWindowExclusionHelper::QuendixWindowExclusionHelper(ScreenCaptureProvider& provider,
                                                           const OwnWindowRegistry& registry)
    : provider_(provider), registry_(registry) {}

std::set<std::uint32_t> QuendixWindowExclusionHelper::ownVisibleWindowNumbers() const {
  std::set<std::uint32_t> numbers;
  for (const auto& w : registry_.windows()) {
    if (w.visible && w.number >= 0 && w.number <= 0xffffffffLL) {
      numbers.insert(static_cast<std::uint32_t>(w.number));
    }
  }
  return numbers;
}

std::vector<std::shared_ptr<CaptureWindow>> QuendixWindowExclusionHelper::resolveExcludedWindows(
    const std::vector<std::uint32_t>& extraWindowNumbers) {
  std::set<std::uint32_t> wanted =
      performOn(DispatchQueue::main(), [&] { return ownVisibleWindowNumbers(); });
  wanted.insert(extraWindowNumbers.begin(), extraWindowNumbers.end());
  if (wanted.empty()) return {};

  ShareableContent content;
  try {
    content = provider_.shareableContent(false, false);
  } catch (const std::exception& e) {
    const auto* error = dynamic_cast<const Error*>(&e);
    Logger::warning(std::string("QuendixWindowExclusionHelper: failed to resolve windows \u2014 ") +
                    (error ? error->errorDescription() : std::string(e.what())));
    return {};
  }
  std::vector<std::shared_ptr<CaptureWindow>> result;
  std::set<std::uint32_t> missing = wanted;
  for (const auto& w : content.windows) {
    if (w && wanted.count(w->windowID)) {
      result.push_back(w);
      missing.erase(w->windowID);
    }
  }
  if (!missing.empty()) {
    std::string list;
    for (auto id : missing) list += (list.empty() ? "" : ", ") + std::to_string(id);
    Logger::warning(
        "QuendixWindowExclusionHelper: could not resolve window IDs to leave out of the "
        "capture: [" +
        list + "]");
  }
  return result;
}

}  // namespace quendix
