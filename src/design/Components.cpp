#include "design/Components.h"

#include <array>
#include <cmath>
#include <numbers>
#include <utility>

namespace quendix::design {

using Theme::ColorToken;

namespace {
constexpr std::array<std::string_view, 6> kVariantNames{"primary", "secondary",   "outline",
                                                        "ghost",   "destructive", "inverted"};
constexpr std::array<std::string_view, 4> kBannerNames{"info", "success", "warning", "error"};
}  // namespace

std::string_view rawValue(ButtonVariant v) {
  return kVariantNames[static_cast<std::size_t>(v)];
}

std::optional<ButtonVariant> buttonVariant(std::string_view raw) {
  for (std::size_t i = 0; i < kVariantNames.size(); ++i)
    if (kVariantNames[i] == raw) return static_cast<ButtonVariant>(i);
  return std::nullopt;
}

ButtonMetrics buttonMetrics(Theme::ControlSize size) {
  switch (size) {
    case Theme::ControlSize::xs:
      return {28, 10, 13, 12, 14, 13};
    case Theme::ControlSize::sm:
      return {32, 12, 13, 13, 15, 14};
    case Theme::ControlSize::md:
      return {36, 16, 14, 14, 16, 15};
    case Theme::ControlSize::lg:
      return {40, 24, 14, 14, 16, 15};
  }
  return {36, 16, 14, 14, 16, 15};
}

double buttonCornerRadius(bool iconOnly) {
  return iconOnly ? 6 : 8;
}

Theme::FontWeight buttonLabelWeight(ButtonVariant v) {
  return v == ButtonVariant::destructive || v == ButtonVariant::inverted
             ? Theme::FontWeight::semibold
             : Theme::FontWeight::medium;
}

ButtonColors buttonColors(ButtonVariant variant, bool enabled, bool hovered, bool pressed) {
  struct Row {
    ColorToken text;
    std::optional<ColorToken> background, hover, pressed, border;
  };
  static const std::array<Row, 6> rows{{
      {ColorToken::primaryForeground, ColorToken::primary, ColorToken::primaryHover, {}, {}},
      {ColorToken::secondaryForeground,
       ColorToken::secondary,
       ColorToken::border,
       ColorToken::input,
       {}},
      {ColorToken::foreground, ColorToken::card, ColorToken::subtle, ColorToken::accent,
       ColorToken::input},
      {ColorToken::foreground, {}, ColorToken::accent, ColorToken::border, {}},
      {ColorToken::destructiveForeground,
       ColorToken::destructive,
       ColorToken::destructiveHover,
       {},
       {}},
      {ColorToken::invertedForeground, ColorToken::inverted, ColorToken::invertedHover, {}, {}},
  }};
  const Row& row = rows[static_cast<std::size_t>(variant)];
  std::optional<ColorToken> background = row.background;
  if (enabled && pressed)
    background = row.pressed ? row.pressed : row.hover;
  else if (enabled && hovered)
    background = row.hover;
  return {row.text, background, row.border};
}

std::string_view rawValue(BannerKind k) {
  return kBannerNames[static_cast<std::size_t>(k)];
}

std::optional<BannerKind> bannerKind(std::string_view raw) {
  for (std::size_t i = 0; i < kBannerNames.size(); ++i)
    if (kBannerNames[i] == raw) return static_cast<BannerKind>(i);
  return std::nullopt;
}

ColorToken bannerFill(BannerKind k) {
  switch (k) {
    case BannerKind::info:
      return ColorToken::infoSoft;
    case BannerKind::success:
      return ColorToken::successSoft;
    case BannerKind::warning:
      return ColorToken::warningSoft;
    case BannerKind::error:
      return ColorToken::destructiveSoft;
  }
  return ColorToken::infoSoft;
}

ColorToken bannerAccent(BannerKind k) {
  switch (k) {
    case BannerKind::info:
      return ColorToken::info;
    case BannerKind::success:
      return ColorToken::success;
    case BannerKind::warning:
      return ColorToken::warning;
    case BannerKind::error:
      return ColorToken::destructiveText;
  }
  return ColorToken::info;
}

std::string bannerSpokenPrefix(BannerKind k) {
  switch (k) {
    case BannerKind::info:
      return "Info";
    case BannerKind::success:
      return "Success";
    case BannerKind::warning:
      return "Warning";
    case BannerKind::error:
      return "Error";
  }
  return "Info";
}

std::string bannerSpokenTitle(BannerKind kind, std::string_view title) {
  return bannerSpokenPrefix(kind) + ": " + std::string(title);
}

double referenceSeconds(Clock::WallTime when) {
  // 2001-01-01T00:00:00Z in seconds since the Unix epoch.
  constexpr double kReferenceEpoch = 978307200.0;
  return std::chrono::duration<double>(when.time_since_epoch()).count() - kReferenceEpoch;
}

double spinnerAngleDegrees(Clock::WallTime when) {
  return std::fmod(referenceSeconds(when), 1.0) * 360.0;
}

double skeletonOpacity(Clock::WallTime when, bool reduceMotion) {
  if (reduceMotion) return 1.0;
  const double phase = std::fmod(referenceSeconds(when), 2.0);
  return 0.75 + 0.25 * std::cos(std::numbers::pi * phase);
}

}  // namespace quendix::design
