#include "design/HUDIcon.h"

#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "design/SVGPath.h"

namespace quendix::design {
namespace {
struct Element {
  enum class Kind { path, filledPath, rect, filledRect, circle, filledCircle } kind;
  const char* data = nullptr;       // path kinds
  std::array<double, 5> numbers{};  // rect: x, y, width, height, radius; circle: cx, cy, r
};

Element path(const char* d) {
  return {Element::Kind::path, d, {}};
}
Element filledPath(const char* d) {
  return {Element::Kind::filledPath, d, {}};
}
Element rect(double x, double y, double w, double h, double r) {
  return {Element::Kind::rect, nullptr, {x, y, w, h, r}};
}
Element filledRect(double x, double y, double w, double h, double r) {
  return {Element::Kind::filledRect, nullptr, {x, y, w, h, r}};
}
Element circle(double cx, double cy, double r) {
  return {Element::Kind::circle, nullptr, {cx, cy, r}};
}
Element filledCircle(double cx, double cy, double r) {
  return {Element::Kind::filledCircle, nullptr, {cx, cy, r}};
}

struct IconEntry {
  HUDIcon icon;
  std::string_view name;
  std::vector<Element> elements;
};

// Read only when an icon's outlines are first built.
const std::vector<IconEntry>& table() {
  static const std::vector<IconEntry> entries{
      {HUDIcon::display, "display", {rect(2, 3, 20, 14, 2), path("M8 21h8M12 17v4")}},
      {HUDIcon::window, "window", {rect(3, 4, 18, 16, 2), path("M3 9h18M6.5 6.5h.01M9.5 6.5h.01")}},
      {HUDIcon::area,
       "area",
       {path("M3 7V5a2 2 0 0 1 2-2h2M11 3h2M17 3h2a2 2 0 0 1 2 2v2M21 11v2M21 17v2a2 2 0 0 1-2 "
             "2h-2M13 21h-2M7 21H5a2 2 0 0 1-2-2v-2M3 13v-2")}},
      {HUDIcon::phone, "phone", {rect(7, 2, 10, 20, 2), path("M11 18h2")}},
      {HUDIcon::chevronDown, "chevronDown", {path("m6 9 6 6 6-6")}},
      {HUDIcon::chevronRight, "chevronRight", {path("m9 18 6-6-6-6")}},
      {HUDIcon::chevronLeft, "chevronLeft", {path("m15 18-6-6 6-6")}},
      {HUDIcon::more, "more", {path("M5 12h.01M12 12h.01M19 12h.01")}},
      {HUDIcon::check, "check", {path("M20 6 9 17l-5-5")}},
      {HUDIcon::mic,
       "mic",
       {rect(9, 2, 6, 12, 3), path("M18.5 10.5a6.5 6.5 0 0 1-13 0M12 17v4.5M8.5 21.5h7")}},
      {HUDIcon::micOff,
       "micOff",
       {path("M3 3l18 18M15 10V5a3 3 0 0 0-5.6-1.5M9 9v2a3 3 0 0 0 4.6 2.5M18.5 10.5a6.5 6.5 0 0 "
             "1-.9 3.3M5.5 10.5a6.5 6.5 0 0 0 10.3 5.3M12 17v4.5M8.5 21.5h7")}},
      {HUDIcon::camera,
       "camera",
       {path("m16 13 5.2 3.5a.5.5 0 0 0 .8-.4V7.9a.5.5 0 0 0-.8-.4L16 11"), rect(2, 6, 14, 12, 2)}},
      {HUDIcon::speaker,
       "speaker",
       {path("M11 5 6 9H2v6h4l5 4z"), path("M15.5 8.5a5 5 0 0 1 0 7M18.5 5.5a9.2 9.2 0 0 1 0 13")}},
      {HUDIcon::settings,
       "settings",
       {path("M4 7h9M17 7h3M4 17h3M11 17h9"), circle(15, 7, 2), circle(9, 17, 2)}},
      {HUDIcon::help,
       "help",
       {circle(12, 12, 10), path("M9.2 9.3a3 3 0 0 1 5.8 1c0 2-3 2.7-3 4M12 17.5h.01")}},
      {HUDIcon::search, "search", {circle(11, 11, 7), path("m20 20-3.5-3.5")}},
      {HUDIcon::close, "close", {path("M18 6 6 18M6 6l12 12")}},
      {HUDIcon::pause, "pause", {filledRect(6, 4, 4, 16, 1), filledRect(14, 4, 4, 16, 1)}},
      {HUDIcon::play,
       "play",
       {filledPath("M7 4.5v15a1 1 0 0 0 1.5.9l12-7.5a1 1 0 0 0 0-1.8l-12-7.5A1 1 0 0 0 7 4.5z")}},
      {HUDIcon::restart, "restart", {path("M3 12a9 9 0 1 0 3-6.7L3 8"), path("M3 3v5h5")}},
      {HUDIcon::trash,
       "trash",
       {path("M4 6.5h16M18 6.5V19a2 2 0 0 1-2 2H8a2 2 0 0 1-2-2V6.5M9 6.5V4.5a1.5 1.5 0 0 1 "
             "1.5-1.5h3A1.5 1.5 0 0 1 15 4.5v2")}},
      {HUDIcon::notes,
       "notes",
       {path("M14 2.5H6.5a2 2 0 0 0-2 2v15a2 2 0 0 0 2 2h11a2 2 0 0 0 2-2V8z"),
        path("M14 2.5V8h5.5M8.5 13h7M8.5 17h5")}},
      {HUDIcon::grip,
       "grip",
       {filledCircle(9.5, 6, 1.3), filledCircle(14.5, 6, 1.3), filledCircle(9.5, 12, 1.3),
        filledCircle(14.5, 12, 1.3), filledCircle(9.5, 18, 1.3), filledCircle(14.5, 18, 1.3)}},
      {HUDIcon::warning,
       "warning",
       {path("M10.3 4 2.4 17.8A2 2 0 0 0 4.1 20.8h15.8a2 2 0 0 0 1.7-3L13.7 4a2 2 0 0 0-3.4 0z"),
        path("M12 9.5v4M12 17h.01")}},
      {HUDIcon::alertCircle, "alertCircle", {circle(12, 12, 10), path("M12 7.5v5M12 16.5h.01")}},
      {HUDIcon::clock, "clock", {circle(12, 12, 10), path("M12 6.5V12l3.5 2")}},
      {HUDIcon::lock, "lock", {rect(4, 11, 16, 10, 2), path("M8 11V7.5a4 4 0 0 1 8 0V11")}},
      {HUDIcon::external,
       "external",
       {path("M14 3h7v7M21 3l-9 9M19 14v5a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2V7a2 2 0 0 1 2-2h5")}},
      {HUDIcon::link,
       "link",
       {path("M11 6.5l1.8-1.8a4 4 0 0 1 5.7 5.7L16.7 12M9.5 14.5l5-5"),
        path("M13 17.5l-1.8 1.8a4 4 0 0 1-5.7-5.7L7.3 12")}},
      {HUDIcon::upload, "upload", {path("M12 16V4M7 9l5-5 5 5M4 20.5h16")}},
      {HUDIcon::eyeOff,
       "eyeOff",
       {path("M3 3l18 18"),
        path("M9.9 5.2A9.6 9.6 0 0 1 12 5c5.5 0 9 7 9 7a16 16 0 0 1-2.2 3M6.6 6.6C4.1 8.3 3 12 3 "
             "12s3.5 7 9 7a9 9 0 0 0 5-1.5M10 10a3 3 0 0 0 4 4")}},
      {HUDIcon::info, "info", {circle(12, 12, 10), path("M12 16.5v-5M12 7.5h.01")}},
      {HUDIcon::infoMark, "infoMark", {path("M12 20v-9M12 5h.01")}},
      {HUDIcon::exclamationMark, "exclamationMark", {path("M12 4v11M12 20h.01")}},
      {HUDIcon::stopSquare, "stopSquare", {filledRect(2, 2, 20, 20, 4)}},
      {HUDIcon::power, "power", {path("M12 2.5v9"), path("M17.7 6.3a8 8 0 1 1-11.4 0")}},
      {HUDIcon::bell,
       "bell",
       {path("M5 17h14l-1.5-2.5V10a5.5 5.5 0 0 0-11 0v4.5z"), path("M10 20.5a2 2 0 0 0 4 0")}},
      {HUDIcon::timer, "timer", {path("M10 2h4M12 14l3-3"), circle(12, 14, 8)}},
      {HUDIcon::keyboard,
       "keyboard",
       {rect(2, 5, 20, 14, 2), path("M6 9h.01M10 9h.01M14 9h.01M18 9h.01M6 12.5h.01M10 12.5h.01M14 "
                                    "12.5h.01M18 12.5h.01M8 16h8")}},
      {HUDIcon::user,
       "user",
       {circle(12, 12, 10), circle(12, 10, 3), path("M6.5 18.5a7 7 0 0 1 11 0")}},
      {HUDIcon::users,
       "users",
       {path("M15.5 20.5v-1.5a4 4 0 0 0-4-4h-5a4 4 0 0 0-4 4v1.5"), circle(9, 7.5, 3.5),
        path("M21.5 20.5v-1.5a4 4 0 0 0-3-3.9M15.5 4.1a3.5 3.5 0 0 1 0 6.8")}},
      {HUDIcon::refresh,
       "refresh",
       {path("M3.5 11a8.5 8.5 0 0 1 14.7-4.7L20.5 8.5"), path("M20.5 3.5v5h-5"),
        path("M20.5 13a8.5 8.5 0 0 1-14.7 4.7L3.5 15.5"), path("M3.5 20.5v-5h5")}},
      {HUDIcon::record, "record", {circle(12, 12, 10), filledCircle(12, 12, 4)}},
      {HUDIcon::wrench,
       "wrench",
       {path("M15 3.5a5 5 0 0 0-4.6 6.9l-6.8 6.8a1.9 1.9 0 0 0 2.7 2.7l6.8-6.8A5 5 0 0 0 20 8.5l-3 "
             "1-2.5-2.5z")}},
      {HUDIcon::folder,
       "folder",
       {path("M3 6.5A1.5 1.5 0 0 1 4.5 5H9l2 2.5h8.5A1.5 1.5 0 0 1 21 9v9.5a1.5 1.5 0 0 1-1.5 "
             "1.5h-15A1.5 1.5 0 0 1 3 18.5z")}},
      {HUDIcon::panelTop, "panelTop", {rect(3, 3, 18, 18, 2), path("M3 9h18")}},
      {HUDIcon::panelBottom, "panelBottom", {rect(3, 3, 18, 18, 2), path("M3 15h18")}},
      {HUDIcon::accessibility,
       "accessibility",
       {circle(12, 4.5, 1.5), path("M5 8.5l7 1.5 7-1.5M12 10v4.5M12 14.5 9 21M12 14.5l3 6.5")}},
      {HUDIcon::circleCheck, "circleCheck", {circle(12, 12, 10), path("m8 12 3 3 5-6")}},
      {HUDIcon::server,
       "server",
       {rect(3, 3, 18, 8, 2), rect(3, 13, 18, 8, 2), path("M7 7h.01M7 17h.01")}},
      {HUDIcon::dock, "dock", {rect(2, 3, 20, 18, 2), path("M2 7.5h20M8 17h8")}},
  };
  return entries;
}

const IconEntry& entry(HUDIcon icon) {
  return table()[static_cast<std::size_t>(icon)];
}

constexpr std::array<HUDIcon, 51> kAllIcons = [] {
  std::array<HUDIcon, 51> all{};
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<HUDIcon>(i);
  return all;
}();

IconPaths build(HUDIcon icon) {
  IconPaths paths;
  for (const auto& e : entry(icon).elements) {
    const auto& n = e.numbers;
    switch (e.kind) {
      case Element::Kind::path:
        paths.stroke.append(parseSVGPath(e.data));
        break;
      case Element::Kind::filledPath:
        paths.fill.append(parseSVGPath(e.data));
        break;
      case Element::Kind::rect:
        paths.stroke.addRoundedRect(n[0], n[1], n[2], n[3], n[4]);
        break;
      case Element::Kind::filledRect:
        paths.fill.addRoundedRect(n[0], n[1], n[2], n[3], n[4]);
        break;
      case Element::Kind::circle:
        paths.stroke.addEllipse(n[0] - n[2], n[1] - n[2], 2 * n[2], 2 * n[2]);
        break;
      case Element::Kind::filledCircle:
        paths.fill.addEllipse(n[0] - n[2], n[1] - n[2], 2 * n[2], 2 * n[2]);
        break;
    }
  }
  return paths;
}

// Each a closed outline of four absolute cubic curves in the 256-unit box.
constexpr std::array<std::pair<const char*, Color>, 5> kLogo{{
    {"M40 60C60 20 140 14 180 40C220 66 230 140 200 180C170 220 80 230 50 190C20 150 20 100 40 60Z",
     Color{182, 27, 133, 1}},
    {"M70 40C110 14 200 30 224 90C244 140 210 210 150 220C100 228 60 190 70 140C76 100 40 60 70 "
     "40Z",
     Color{7, 57, 255, 1}},
    {"M30 120C40 80 90 60 130 70C170 80 190 120 180 160C170 200 120 240 80 230C40 220 20 160 30 "
     "120Z",
     Color{243, 173, 18, 1}},
    {"M100 30C140 20 190 50 200 100C210 150 190 200 150 210C110 220 80 180 90 140C96 110 60 40 100 "
     "30Z",
     Color{234, 49, 154, 1}},
    {"M110 90C140 80 170 100 172 130C174 160 150 180 124 178C98 176 84 150 90 124C94 106 96 94 110 "
     "90Z",
     Color{179, 1, 255, 1}},
}};

}  // namespace

std::span<const HUDIcon> allHUDIcons() {
  return kAllIcons;
}

std::string_view rawValue(HUDIcon icon) {
  return entry(icon).name;
}

std::optional<HUDIcon> hudIcon(std::string_view raw) {
  for (const auto& e : table())
    if (e.name == raw) return e.icon;
  return std::nullopt;
}

const IconPaths& iconPaths(HUDIcon icon) {
  static std::mutex mutex;
  static std::array<std::unique_ptr<IconPaths>, 51> cache;
  std::lock_guard lock(mutex);
  auto& slot = cache[static_cast<std::size_t>(icon)];
  if (!slot) slot = std::make_unique<IconPaths>(build(icon));
  return *slot;
}

const SymbolPaths& symbolPaths(DSSymbol symbol) {
  static const std::array<SymbolPaths, 5> symbols = [] {
    auto circle = [] {
      Path p;
      p.addEllipse(2, 2, 20, 20);
      return p;
    };
    return std::array<SymbolPaths, 5>{{
        {circle(), parseSVGPath("M12 16.5v-5M12 7.5h.01")},
        {circle(), parseSVGPath("m8 12 3 3 5-6")},
        {parseSVGPath(
             "M10.3 4 2.4 17.8A2 2 0 0 0 4.1 20.8h15.8a2 2 0 0 0 1.7-3L13.7 4a2 2 0 0 0-3.4 0z"),
         parseSVGPath("M12 9.5v4M12 17h.01")},
        {parseSVGPath("M8 2h8l6 6v8l-6 6H8l-6-6V8z"), parseSVGPath("M15 9l-6 6M9 9l6 6")},
        {Path{}, parseSVGPath("M18 6 6 18M6 6l12 12")},
    }};
  }();
  return symbols[static_cast<std::size_t>(symbol)];
}

bool iconOutlinesReadWhole(HUDIcon icon) {
  for (const auto& e : entry(icon).elements) {
    if (e.data == nullptr) continue;
    Path ignored;
    if (!parseSVGPath(e.data, ignored)) return false;
  }
  return true;
}

bool mirrorsRightToLeft(HUDIcon icon) {
  return icon == HUDIcon::chevronLeft || icon == HUDIcon::chevronRight;
}

Path pathInRect(const Path& path, double box, double x, double y, double width, double height) {
  Path mapped;
  path.replay(mapped, width / box, height / box, x, y);
  return mapped;
}

std::span<const LogoLayer> logoLayers() {
  static const std::vector<LogoLayer> layers = [] {
    std::vector<LogoLayer> out;
    for (const auto& [data, color] : kLogo) out.push_back({parseSVGPath(data), color});
    return out;
  }();
  return layers;
}

}  // namespace quendix::design
