#include "design/SVGPath.h"

#include <locale.h>

#include <algorithm>
#include <array>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <optional>
#include <string>

namespace quendix::design {
namespace {

bool isSeparator(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ',';
}
bool isDigit(unsigned char c) {
  return c >= '0' && c <= '9';
}
bool isLetter(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Decimal text to double, whatever the process locale says.
double toDouble(const std::string& text, std::size_t* consumed) {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  char* end = nullptr;
  const double value = strtod_l(text.c_str(), &end, c);
  *consumed = static_cast<std::size_t>(end - text.c_str());
  return value;
}

class Parser {
 public:
  Parser(std::string_view text, PathSink& sink) : bytes_(text), sink_(sink) {}

  // True when the parse reached the end of the text.
  bool run() {
    for (;;) {
      skipSeparators();
      if (pos_ >= bytes_.size()) return true;
      const auto c = static_cast<unsigned char>(bytes_[pos_]);
      if (isLetter(c) && c != 'E' && c != 'e') {
        command_ = static_cast<char>(c);
        ++pos_;
      } else {
        const std::size_t at = pos_;
        if (!number()) return false;
        pos_ = at;
        // Z takes no parameters, so a number after it has no command.
        if (command_ == 0 || command_ == 'Z' || command_ == 'z') return false;
      }
      if (!step()) return false;
    }
  }

 private:
  void skipSeparators() {
    while (pos_ < bytes_.size() && isSeparator(static_cast<unsigned char>(bytes_[pos_]))) ++pos_;
  }
  bool at(std::size_t i, bool (*test)(unsigned char)) const {
    return i < bytes_.size() && test(static_cast<unsigned char>(bytes_[i]));
  }
  bool atByte(std::size_t i, char b) const { return i < bytes_.size() && bytes_[i] == b; }

  std::optional<double> number() {
    skipSeparators();
    const std::size_t start = pos_;
    std::size_t i = pos_;
    if (atByte(i, '+') || atByte(i, '-')) ++i;
    if (!(at(i, isDigit) || (atByte(i, '.') && at(i + 1, isDigit)))) {
      pos_ = start;
      return std::nullopt;
    }
    while (at(i, isDigit)) ++i;
    if (atByte(i, '.')) {
      ++i;
      while (at(i, isDigit)) ++i;
    }
    if (atByte(i, 'e') || atByte(i, 'E')) {
      ++i;
      if (atByte(i, '+') || atByte(i, '-')) ++i;
      while (at(i, isDigit)) ++i;
    }
    const std::string text(bytes_.substr(start, i - start));
    std::size_t consumed = 0;
    const double value = toDouble(text, &consumed);
    if (consumed != text.size()) {
      pos_ = start;
      return std::nullopt;
    }
    pos_ = i;
    return value;
  }

  std::optional<bool> flag() {
    skipSeparators();
    if (atByte(pos_, '0') || atByte(pos_, '1')) return bytes_[pos_++] == '1';
    return std::nullopt;
  }

  // Reads `count` numbers; all or nothing.
  template <std::size_t N>
  bool numbers(std::array<double, N>& out) {
    for (auto& v : out) {
      auto n = number();
      if (!n) return false;
      v = *n;
    }
    return true;
  }

  // Runs the current command once; false ends the parse.
  bool step() {
    const bool relative = command_ >= 'a' && command_ <= 'z';
    const double ox = relative ? current_.x : 0, oy = relative ? current_.y : 0;
    switch (command_) {
      case 'M':
      case 'm': {
        std::array<double, 2> v{};
        if (!numbers(v)) return false;
        current_ = start_ = {v[0] + ox, v[1] + oy};
        sink_.moveTo(current_);
        command_ = relative ? 'l' : 'L';
        previousCubic_ = false;
        return true;
      }
      case 'L':
      case 'l': {
        std::array<double, 2> v{};
        if (!numbers(v)) return false;
        current_ = {v[0] + ox, v[1] + oy};
        sink_.lineTo(current_);
        previousCubic_ = false;
        return true;
      }
      case 'H':
      case 'h': {
        std::array<double, 1> v{};
        if (!numbers(v)) return false;
        current_ = {v[0] + ox, current_.y};
        sink_.lineTo(current_);
        previousCubic_ = false;
        return true;
      }
      case 'V':
      case 'v': {
        std::array<double, 1> v{};
        if (!numbers(v)) return false;
        current_ = {current_.x, v[0] + oy};
        sink_.lineTo(current_);
        previousCubic_ = false;
        return true;
      }
      case 'C':
      case 'c': {
        std::array<double, 6> v{};
        if (!numbers(v)) return false;
        const PathPoint c1{v[0] + ox, v[1] + oy}, c2{v[2] + ox, v[3] + oy}, p{v[4] + ox, v[5] + oy};
        sink_.cubicTo(c1, c2, p);
        lastControl_ = c2;
        current_ = p;
        previousCubic_ = true;
        return true;
      }
      case 'S':
      case 's': {
        std::array<double, 4> v{};
        if (!numbers(v)) return false;
        const PathPoint c1 = previousCubic_ ? PathPoint{2 * current_.x - lastControl_.x,
                                                        2 * current_.y - lastControl_.y}
                                            : current_;
        const PathPoint c2{v[0] + ox, v[1] + oy}, p{v[2] + ox, v[3] + oy};
        sink_.cubicTo(c1, c2, p);
        lastControl_ = c2;
        current_ = p;
        previousCubic_ = true;
        return true;
      }
      case 'Q':
      case 'q': {
        std::array<double, 4> v{};
        if (!numbers(v)) return false;
        const PathPoint c{v[0] + ox, v[1] + oy}, p{v[2] + ox, v[3] + oy};
        sink_.quadTo(c, p);
        current_ = p;
        previousCubic_ = false;
        return true;
      }
      case 'A':
      case 'a': {
        std::array<double, 3> r{};
        if (!numbers(r)) return false;
        const auto largeArc = flag();
        if (!largeArc) return false;
        const auto sweep = flag();
        if (!sweep) return false;
        std::array<double, 2> v{};
        if (!numbers(v)) return false;
        const PathPoint end{v[0] + ox, v[1] + oy};
        arc(current_, end, r[0], r[1], r[2], *largeArc, *sweep);
        current_ = end;
        previousCubic_ = false;
        return true;
      }
      case 'Z':
      case 'z':
        sink_.close();
        current_ = start_;
        previousCubic_ = false;
        return true;
      default:
        return false;
    }
  }

  // The endpoint-to-centre conversion of SVG's elliptical arcs, then at most
  // a quarter turn per cubic curve.
  void arc(PathPoint from, PathPoint to, double rx, double ry, double angle, bool largeArc,
           bool sweep) {
    if (rx == 0 || ry == 0 || (from.x == to.x && from.y == to.y)) {
      sink_.lineTo(to);
      return;
    }
    constexpr double pi = std::numbers::pi;
    const double phi = angle * pi / 180;
    rx = std::fabs(rx);
    ry = std::fabs(ry);
    const double cosPhi = std::cos(phi), sinPhi = std::sin(phi);
    const double dx = (from.x - to.x) / 2, dy = (from.y - to.y) / 2;
    const double x1p = cosPhi * dx + sinPhi * dy;
    const double y1p = -sinPhi * dx + cosPhi * dy;
    const double lambda = x1p * x1p / (rx * rx) + y1p * y1p / (ry * ry);
    if (lambda > 1) {
      rx *= std::sqrt(lambda);
      ry *= std::sqrt(lambda);
    }
    const double d = rx * rx * y1p * y1p + ry * ry * x1p * x1p;
    double k = 0;
    if (d != 0) {
      const double q = (rx * rx * ry * ry - rx * rx * y1p * y1p - ry * ry * x1p * x1p) / d;
      k = q > 0 ? std::sqrt(q) : 0;  // negative or NaN: 0
    }
    if (largeArc == sweep) k = -k;
    const double cxp = k * rx * y1p / ry;
    const double cyp = -k * ry * x1p / rx;
    const double cx = cosPhi * cxp - sinPhi * cyp + (from.x + to.x) / 2;
    const double cy = sinPhi * cxp + cosPhi * cyp + (from.y + to.y) / 2;
    const double ux = (x1p - cxp) / rx, uy = (y1p - cyp) / ry;
    const double vx = (-x1p - cxp) / rx, vy = (-y1p - cyp) / ry;
    const double uLen = std::hypot(ux, uy);
    double theta1 = std::acos(std::clamp(ux / uLen, -1.0, 1.0));
    if (uy < 0) theta1 = -theta1;
    double dtheta =
        std::acos(std::clamp((ux * vx + uy * vy) / (uLen * std::hypot(vx, vy)), -1.0, 1.0));
    if (ux * vy < uy * vx) dtheta = -dtheta;
    if (sweep && dtheta < 0) dtheta += 2 * pi;
    if (!sweep && dtheta > 0) dtheta -= 2 * pi;

    // Overflowing numbers give infinite or undefined geometry; the segment
    // count below must never come from such a value.
    for (double v : {rx, ry, cx, cy, theta1, dtheta, cosPhi, sinPhi}) {
      if (!std::isfinite(v)) {
        sink_.lineTo(to);
        return;
      }
    }
    const double quarters = std::ceil(std::fabs(dtheta) / (pi / 2));
    const int n = quarters < 1 ? 1 : static_cast<int>(std::min(quarters, 4.0));
    const double delta = dtheta / n;
    const double t = 4.0 / 3.0 * std::tan(delta / 4);
    auto point = [&](double a) {
      return PathPoint{cx + cosPhi * rx * std::cos(a) - sinPhi * ry * std::sin(a),
                       cy + sinPhi * rx * std::cos(a) + cosPhi * ry * std::sin(a)};
    };
    auto derivative = [&](double a) {
      return PathPoint{-cosPhi * rx * std::sin(a) - sinPhi * ry * std::cos(a),
                       -sinPhi * rx * std::sin(a) + cosPhi * ry * std::cos(a)};
    };
    // Large finite numbers can still overflow in the curve points.
    std::array<std::array<PathPoint, 3>, 4> curves{};
    double a = theta1;
    for (int i = 0; i < n; ++i) {
      const PathPoint p0 = point(a), d0 = derivative(a);
      const PathPoint p1 = point(a + delta), d1 = derivative(a + delta);
      curves[static_cast<std::size_t>(i)] = {PathPoint{p0.x + t * d0.x, p0.y + t * d0.y},
                                             PathPoint{p1.x - t * d1.x, p1.y - t * d1.y}, p1};
      for (const auto& q : curves[static_cast<std::size_t>(i)]) {
        if (!std::isfinite(q.x) || !std::isfinite(q.y)) {
          sink_.lineTo(to);
          return;
        }
      }
      a += delta;
    }
    for (int i = 0; i < n; ++i) {
      const auto& c = curves[static_cast<std::size_t>(i)];
      sink_.cubicTo(c[0], c[1], c[2]);
    }
  }

  std::string_view bytes_;
  PathSink& sink_;
  std::size_t pos_ = 0;
  PathPoint current_{};
  PathPoint start_{};
  char command_ = 0;
  bool previousCubic_ = false;
  PathPoint lastControl_{};
};

}  // namespace

bool parseSVGPath(std::string_view text, PathSink& sink) {
  return Parser(text, sink).run();
}

Path parseSVGPath(std::string_view text) {
  Path path;
  parseSVGPath(text, path);
  return path;
}

}  // namespace quendix::design
