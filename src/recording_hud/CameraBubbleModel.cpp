#include "recording_hud/CameraBubbleModel.h"

#include <algorithm>

namespace quendix::hud {

std::string rawValue(CameraBubbleSize size) {
  switch (size) {
    case CameraBubbleSize::small: return "s";
    case CameraBubbleSize::medium: return "m";
    case CameraBubbleSize::large: return "l";
  }
  return "m";
}

std::optional<CameraBubbleSize> cameraBubbleSize(const std::string& raw) {
  for (auto size : allCameraBubbleSizes) {
    if (rawValue(size) == raw) return size;
  }
  return std::nullopt;
}

double diameter(CameraBubbleSize size) {
  switch (size) {
    case CameraBubbleSize::small: return 120;
    case CameraBubbleSize::medium: return 180;
    case CameraBubbleSize::large: return 240;
  }
  return 180;
}

std::string letter(CameraBubbleSize size) {
  switch (size) {
    case CameraBubbleSize::small: return "S";
    case CameraBubbleSize::medium: return "M";
    case CameraBubbleSize::large: return "L";
  }
  return "M";
}

std::string title(CameraBubbleSize size) {
  switch (size) {
    case CameraBubbleSize::small: return "Small preview";
    case CameraBubbleSize::medium: return "Medium preview";
    case CameraBubbleSize::large: return "Large preview";
  }
  return "Medium preview";
}

CameraBubbleColors cameraBubbleColors(const design::HUDPalette& hud) {
  using design::Color;
  const bool increased = hud == design::HUDPalette::lightIncreasedContrast() ||
                         hud == design::HUDPalette::darkIncreasedContrast();
  CameraBubbleColors c;
  c.innerDisc = hud.panel;
  c.cameraBackground = Color::hex(0x5B5B63);
  c.placeholder = Color::hex(0xA1A1AA);
  if (increased) {
    c.rim = hud.outerRing;
    c.stripBackground = hud.panel;
    c.stripBorder = hud.outerRing;
    c.glyph = hud.fg;
    c.selectedBackground = hud.selBg;
    c.divider = hud.hair;
  } else {
    c.rim = Color::black(0.35F);
    c.stripBackground = Color::hex(0x18181B, 0.82F);
    c.glyph = Color::white();
    c.selectedBackground = Color::white(0.22F);
    c.divider = Color::white(0.25F);
  }
  return c;
}

CameraBubbleLayout cameraBubbleLayout(CameraBubbleSize size) {
  const double d = diameter(size);
  const double s = d / 132;
  CameraBubbleLayout l;
  l.side = bubbleSide(size);
  l.diameter = d;
  l.cameraOrigin = bubbleInset;
  l.head = {d / 2, d / 2 - 12 * s, 44 * s, 44 * s};
  l.shoulders = {d / 2, d / 2 + 56 * s, 92 * s, 84 * s};
  l.stripBottomPadding = d < 150 ? 12 : 20;
  return l;
}

SquareCrop aspectFillCrop(int width, int height) {
  const int side = std::max(0, std::min(width, height));
  return {(width - side) / 2, (height - side) / 2, side};
}

}  // namespace quendix::hud
