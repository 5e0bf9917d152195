#include "window_sizing/WindowDimensionManager.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <utility>

namespace quendix {

namespace {

using Dimensions = std::vector<std::pair<int, int>>;

const Dimensions& popularSizes() {
  static const Dimensions sizes{{1920, 1080}, {1600, 900}, {1366, 768}, {1280, 720}};
  return sizes;
}

const std::vector<std::pair<std::string, Dimensions>>& ratioGroups() {
  static const std::vector<std::pair<std::string, Dimensions>> groups{
      {"16:9",
       {{3840, 2160}, {2560, 1440}, {1920, 1080}, {1600, 900}, {1366, 768}, {1280, 720},
        {1152, 648}, {1024, 576}}},
      {"16:10", {{2560, 1600}, {1920, 1200}, {1680, 1050}, {1440, 900}, {1280, 800}, {1024, 640}}},
      {"21:9", {{3440, 1440}, {2560, 1080}}},
      {"4:3", {{2048, 1536}, {1600, 1200}, {1280, 960}, {1024, 768}, {800, 600}}},
      {"1:1", {{1600, 1600}, {1280, 1280}, {1024, 1024}, {800, 800}}},
      {"3:2", {{2736, 1824}, {2160, 1440}, {1440, 960}, {1080, 720}}},
      {"9:16", {{1440, 2560}, {1080, 1920}, {720, 1280}, {540, 960}, {480, 854}}},
  };
  return groups;
}

std::string text(int v) { return std::to_string(v); }

std::optional<int> wholeNumber(std::string_view s) {
  int value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

}  // namespace

std::uint64_t WindowSize::nextId() {
  static std::atomic<std::uint64_t> counter{0};
  return ++counter;
}

WindowDimensionManager::WindowDimensionManager(int screenWidth, int screenHeight)
    : screenWidth_(screenWidth), screenHeight_(screenHeight) {
  dimensionCollection_ = makeDimensionCollection();
}

WindowDimensionCollection WindowDimensionManager::makeDimensionCollection() const {
  const auto build = [this](Dimensions dims) {
    std::stable_sort(dims.begin(), dims.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<WindowSize> out;
    for (const auto& [w, h] : dims) {
      out.push_back(WindowSize{WindowSize::nextId(), text(w) + "_" + text(h), w, h,
                               text(w) + " x " + text(h),
                               screenHeight_ >= h && screenWidth_ >= w, false});
    }
    return out;
  };
  WindowDimensionCollection collection;
  collection.popular_sizes = build(popularSizes());
  for (const auto& [ratio, dims] : ratioGroups()) {
    collection.aspect_ratios.push_back(AspectRatioSizes{WindowSize::nextId(), ratio, build(dims)});
  }
  return collection;
}

std::optional<WindowSize> WindowDimensionManager::size(std::string_view key) const {
  constexpr std::string_view kCustom = "custom_";
  if (key.starts_with(kCustom)) {
    std::string rest(key);
    for (auto at = rest.find(kCustom); at != std::string::npos; at = rest.find(kCustom)) {
      rest.erase(at, kCustom.size());
    }
    std::vector<std::string_view> pieces;
    std::string_view view(rest);
    while (!view.empty()) {
      const auto cut = view.find('_');
      const auto piece = view.substr(0, cut);
      if (!piece.empty()) pieces.push_back(piece);
      if (cut == std::string_view::npos) break;
      view.remove_prefix(cut + 1);
    }
    if (pieces.size() == 2) {
      const auto w = wholeNumber(pieces[0]);
      const auto h = wholeNumber(pieces[1]);
      // A size of nothing or less would reach the window server as garbage.
      if (w && h && *w > 0 && *h > 0) {
        return WindowSize{WindowSize::nextId(), std::string(key), *w, *h,
                          text(*w) + " x " + text(*h) + " (Custom)", true, true};
      }
    }
  }
  for (const auto& s : dimensionCollection_.popular_sizes) {
    if (s.key == key) return s;
  }
  for (const auto& group : dimensionCollection_.aspect_ratios) {
    for (const auto& s : group.sizes) {
      if (s.key == key) return s;
    }
  }
  return std::nullopt;
}

}  // namespace quendix
