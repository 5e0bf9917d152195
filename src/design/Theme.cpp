#include "design/Theme.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace quendix::design {
namespace Theme {
namespace {

struct TokenEntry {
  ColorToken token;
  std::string_view name;
  Color light;
  Color dark;
};

// Our own values: a neutral zinc scale with the product blue as primary.
constexpr std::array<TokenEntry, kColorTokenCount> kTokens{{
    {ColorToken::background, "background", Color::hex(0xFFFFFF), Color::hex(0x18181B)},
    {ColorToken::content, "content", Color::hex(0xFAFAFA), Color::hex(0x1F1F23)},
    {ColorToken::foreground, "foreground", Color::hex(0x18181B), Color::hex(0xF4F4F5)},
    {ColorToken::card, "card", Color::hex(0xFFFFFF), Color::hex(0x26262B)},
    {ColorToken::popover, "popover", Color::hex(0xFFFFFF), Color::hex(0x26262B)},
    {ColorToken::primary, "primary", Color::hex(0x2138FF), Color::hex(0x2138FF)},
    {ColorToken::primaryHover, "primaryHover", Color::hex(0x1A2EE0), Color::hex(0x3A4FFF)},
    {ColorToken::primaryForeground, "primaryForeground", Color::hex(0xFFFFFF),
     Color::hex(0xFFFFFF)},
    {ColorToken::secondary, "secondary", Color::hex(0xF4F4F5), Color::hex(0x34343A)},
    {ColorToken::secondaryForeground, "secondaryForeground", Color::hex(0x18181B),
     Color::hex(0xF4F4F5)},
    {ColorToken::muted, "muted", Color::hex(0xF4F4F5), Color::hex(0x2D2D33)},
    {ColorToken::mutedForeground, "mutedForeground", Color::hex(0x71717A), Color::hex(0xA1A1AA)},
    {ColorToken::accent, "accent", Color::hex(0xF4F4F5), Color::hex(0x34343A)},
    {ColorToken::accentForeground, "accentForeground", Color::hex(0x18181B), Color::hex(0xF4F4F5)},
    {ColorToken::subtle, "subtle", Color::hex(0xFAFAFA), Color::hex(0x232327)},
    {ColorToken::destructive, "destructive", Color::hex(0xDC2626), Color::hex(0xDC2626)},
    {ColorToken::destructiveHover, "destructiveHover", Color::hex(0xB91C1C), Color::hex(0xB91C1C)},
    {ColorToken::destructiveForeground, "destructiveForeground", Color::hex(0xFFFFFF),
     Color::hex(0xFFFFFF)},
    {ColorToken::destructiveText, "destructiveText", Color::hex(0xB91C1C), Color::hex(0xF87171)},
    {ColorToken::destructiveSoft, "destructiveSoft", Color::hex(0xFEF2F2),
     Color::hex(0xEF4444, 0.12f)},
    {ColorToken::inverted, "inverted", Color::hex(0x18181B), Color::hex(0xF4F4F5)},
    {ColorToken::invertedHover, "invertedHover", Color::hex(0x27272A), Color::hex(0xE4E4E7)},
    {ColorToken::invertedForeground, "invertedForeground", Color::hex(0xFFFFFF),
     Color::hex(0x18181B)},
    {ColorToken::border, "border", Color::hex(0xE4E4E7), Color::hex(0x3A3A40)},
    {ColorToken::input, "input", Color::hex(0xE4E4E7), Color::hex(0x46464D)},
    {ColorToken::inputFocus, "inputFocus", Color::hex(0x2138FF), Color::hex(0x8FA6FF)},
    {ColorToken::ring, "ring", Color::hex(0x2138FF), Color::hex(0x8FA6FF)},
    {ColorToken::link, "link", Color::hex(0x2138FF), Color::hex(0x8FA6FF)},
    {ColorToken::switchTrack, "switchTrack", Color::hex(0xD4D4D8), Color::hex(0x52525B)},
    {ColorToken::success, "success", Color::hex(0x047857), Color::hex(0x34D399)},
    {ColorToken::successSoft, "successSoft", Color::hex(0xECFDF5), Color::hex(0x10B981, 0.12f)},
    {ColorToken::warning, "warning", Color::hex(0xB45309), Color::hex(0xFBBF24)},
    {ColorToken::warningSoft, "warningSoft", Color::hex(0xFFFBEB), Color::hex(0xF59E0B, 0.12f)},
    {ColorToken::info, "info", Color::hex(0x0369A1), Color::hex(0x38BDF8)},
    {ColorToken::infoSoft, "infoSoft", Color::hex(0xF0F9FF), Color::hex(0x0EA5E9, 0.12f)},
    {ColorToken::recording, "recording", Color::hex(0xDC2626), Color::hex(0xEF4444)},
    {ColorToken::overlayScrim, "overlayScrim", Color::hex(0x18181B, 0.32f),
     Color::hex(0x000000, 0.5f)},
}};

const TokenEntry& entry(ColorToken token) {
  return kTokens[static_cast<std::size_t>(token)];
}

constexpr std::array<ColorToken, kColorTokenCount> makeAll() {
  std::array<ColorToken, kColorTokenCount> all{};
  for (std::size_t i = 0; i < kColorTokenCount; ++i) all[i] = kTokens[i].token;
  return all;
}
constexpr auto kAll = makeAll();

}  // namespace

std::span<const ColorToken> allColorTokens() {
  return kAll;
}

std::string_view rawValue(ColorToken token) {
  return entry(token).name;
}

std::optional<ColorToken> colorToken(std::string_view raw) {
  for (const auto& e : kTokens)
    if (e.name == raw) return e.token;
  return std::nullopt;
}

std::string assetName(ColorToken token) {
  std::string name(rawValue(token));
  name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
  return "ds" + name;
}

Color color(ColorToken token, ColorScheme scheme) {
  const auto& e = entry(token);
  return scheme == ColorScheme::dark ? e.dark : e.light;
}

Color color(std::string_view asset, ColorScheme scheme) {
  for (const auto& e : kTokens)
    if (assetName(e.token) == asset) return scheme == ColorScheme::dark ? e.dark : e.light;
  return Color::magenta();
}

const TextStyle TextStyle::title{20, FontWeight::semibold, -0.5, 2};
const TextStyle TextStyle::heading{16, FontWeight::semibold, 0, 2};
const TextStyle TextStyle::body{14, FontWeight::regular, 0, 4};
const TextStyle TextStyle::bodyMedium{14, FontWeight::medium, 0, 4};
const TextStyle TextStyle::small{13, FontWeight::regular, 0, 3};
const TextStyle TextStyle::smallMedium{13, FontWeight::medium, 0, 3};
const TextStyle TextStyle::caption{12, FontWeight::regular, 0, 2};

int fontWeightValue(FontWeight weight) {
  switch (weight) {
    case FontWeight::ultraLight:
      return 100;
    case FontWeight::thin:
      return 200;
    case FontWeight::light:
      return 300;
    case FontWeight::medium:
      return 500;
    case FontWeight::semibold:
      return 600;
    case FontWeight::bold:
      return 700;
    case FontWeight::heavy:
      return 800;
    case FontWeight::black:
      return 900;
    default:
      return 400;
  }
}

}  // namespace Theme

double easeOut(double t) {
  if (!(t > 0)) return 0;
  if (t >= 1) return 1;
  // Bezier with P0 = (0, 0), P1 = (0, 0), P2 = (0.58, 1), P3 = (1, 1): solve
  // x(s) = t for the curve parameter s by bisection (x is monotonic), then
  // return y(s).
  constexpr double x2 = 0.58, y2 = 1.0;
  auto bez = [](double p1, double p2, double s) {
    const double u = 1 - s;
    return 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s;
  };
  double lo = 0, hi = 1, s = t;
  for (int i = 0; i < 60; ++i) {
    s = (lo + hi) / 2;
    if (bez(0.0, x2, s) < t)
      lo = s;
    else
      hi = s;
  }
  return bez(0.0, y2, s);
}

Transition reduceMotionTransition(bool reduceMotion, double durationSeconds) {
  if (reduceMotion || !(durationSeconds > 0)) return Transition{0};
  return Transition{durationSeconds};
}

void animateEaseOut(AnimationGroup& group, double durationSeconds,
                    const std::function<void()>& changes) {
  group.durationSeconds = durationSeconds;
  group.easeOut = true;
  if (changes) changes();
}

}  // namespace quendix::design
