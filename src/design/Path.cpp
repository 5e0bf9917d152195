#include "design/Path.h"

#include <algorithm>

namespace quendix::design {

using Kind = Path::Element::Kind;

void Path::moveTo(PathPoint p) {
  elements_.push_back({Kind::move, {p}});
}
void Path::lineTo(PathPoint p) {
  elements_.push_back({Kind::line, {p}});
}
void Path::quadTo(PathPoint c, PathPoint p) {
  elements_.push_back({Kind::quad, {c, p}});
}
void Path::cubicTo(PathPoint c1, PathPoint c2, PathPoint p) {
  elements_.push_back({Kind::cubic, {c1, c2, p}});
}
void Path::close() {
  elements_.push_back({Kind::close, {}});
}

namespace {
// Control-point distance of a quarter circle drawn as one cubic curve.
constexpr double kQuarterArc = 0.5522847498307936;
}  // namespace

void Path::addRoundedRect(double x, double y, double w, double h, double r) {
  r = std::clamp(r, 0.0, std::min(w, h) / 2);
  const double k = r * kQuarterArc;
  moveTo({x + r, y});
  lineTo({x + w - r, y});
  if (r > 0) cubicTo({x + w - r + k, y}, {x + w, y + r - k}, {x + w, y + r});
  lineTo({x + w, y + h - r});
  if (r > 0) cubicTo({x + w, y + h - r + k}, {x + w - r + k, y + h}, {x + w - r, y + h});
  lineTo({x + r, y + h});
  if (r > 0) cubicTo({x + r - k, y + h}, {x, y + h - r + k}, {x, y + h - r});
  lineTo({x, y + r});
  if (r > 0) cubicTo({x, y + r - k}, {x + r - k, y}, {x + r, y});
  close();
}

void Path::addEllipse(double x, double y, double w, double h) {
  const double rx = w / 2, ry = h / 2, cx = x + rx, cy = y + ry;
  const double kx = rx * kQuarterArc, ky = ry * kQuarterArc;
  moveTo({cx + rx, cy});
  cubicTo({cx + rx, cy + ky}, {cx + kx, cy + ry}, {cx, cy + ry});
  cubicTo({cx - kx, cy + ry}, {cx - rx, cy + ky}, {cx - rx, cy});
  cubicTo({cx - rx, cy - ky}, {cx - kx, cy - ry}, {cx, cy - ry});
  cubicTo({cx + kx, cy - ry}, {cx + rx, cy - ky}, {cx + rx, cy});
  close();
}

void Path::append(const Path& other) {
  elements_.insert(elements_.end(), other.elements_.begin(), other.elements_.end());
}

void Path::replay(PathSink& sink, double sx, double sy, double dx, double dy) const {
  auto map = [&](PathPoint p) { return PathPoint{p.x * sx + dx, p.y * sy + dy}; };
  for (const auto& e : elements_) {
    switch (e.kind) {
      case Kind::move:
        sink.moveTo(map(e.points[0]));
        break;
      case Kind::line:
        sink.lineTo(map(e.points[0]));
        break;
      case Kind::quad:
        sink.quadTo(map(e.points[0]), map(e.points[1]));
        break;
      case Kind::cubic:
        sink.cubicTo(map(e.points[0]), map(e.points[1]), map(e.points[2]));
        break;
      case Kind::close:
        sink.close();
        break;
    }
  }
}

}  // namespace quendix::design
