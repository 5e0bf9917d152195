#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "design/Color.h"
#include "design/Path.h"

namespace quendix::design {

// The HUD's line icons, drawn in a 24-unit box (y down).
enum class HUDIcon {
  display,
  window,
  area,
  phone,
  chevronDown,
  chevronRight,
  chevronLeft,
  more,
  check,
  mic,
  micOff,
  camera,
  speaker,
  settings,
  help,
  search,
  close,
  pause,
  play,
  restart,
  trash,
  notes,
  grip,
  warning,
  alertCircle,
  clock,
  lock,
  external,
  link,
  upload,
  eyeOff,
  info,
  infoMark,
  exclamationMark,
  stopSquare,
  power,
  bell,
  timer,
  keyboard,
  user,
  users,
  refresh,
  record,
  wrench,
  folder,
  panelTop,
  panelBottom,
  accessibility,
  circleCheck,
  server,
  dock,
};

std::span<const HUDIcon> allHUDIcons();
// The case name; `hudIcon` accepts exactly these names (case matters).
std::string_view rawValue(HUDIcon icon);
std::optional<HUDIcon> hudIcon(std::string_view rawValue);

// An icon's outlines in its 24-unit box: what is stroked and what is filled.
// Either may be empty.
struct IconPaths {
  Path stroke;
  Path fill;
};
// Built on first use and kept for the life of the process; later calls for
// the same icon return the same object. Thread-safe.
const IconPaths& iconPaths(HUDIcon icon);

// Whether every path text of the icon reads to its end: a check of the
// icon table, whose texts would otherwise be cut short silently.
bool iconOutlinesReadWhole(HUDIcon icon);

// The symbols of the DS components (banners, toasts, the close button), in
// the same 24-unit box: a shape and the mark drawn on it. Filled, the shape
// is painted solid and the mark cut out of it in the background colour.
enum class DSSymbol { infoCircle, checkmarkCircle, exclamationTriangle, xmarkOctagon, xmark };
struct SymbolPaths {
  Path shape;  // empty for xmark
  Path mark;
};
const SymbolPaths& symbolPaths(DSSymbol symbol);

// Only the horizontal chevrons turn round in a right-to-left layout.
bool mirrorsRightToLeft(HUDIcon icon);

// The drawn stroke width in pixels of a glyph `size` pixels wide whose line
// width is given in icon units.
inline double glyphStrokeWidth(double lineWidth, double size) {
  return lineWidth * size / 24;
}

// `path`, drawn in a square box of side `box`, stretched onto the rectangle:
// x scaled by width / box and y by height / box, then moved to (x, y). The
// aspect ratio is not kept.
Path pathInRect(const Path& path, double box, double x, double y, double width, double height);

// The product mark: five filled layers in a 256-unit box, bottom to top.
struct LogoLayer {
  Path path;
  Color color;
};
inline constexpr double kLogoBox = 256;
// Parsed once, on first use. Thread-safe.
std::span<const LogoLayer> logoLayers();

}  // namespace quendix::design
