#pragma once

#include <array>
#include <vector>

namespace quendix::design {

struct PathPoint {
  double x = 0;
  double y = 0;
  friend constexpr bool operator==(const PathPoint&, const PathPoint&) = default;
};

// Receives the segments of an outline in order. The parser and the icon set
// draw into one; the Qt widgets turn them into painter paths.
class PathSink {
 public:
  virtual ~PathSink() = default;
  virtual void moveTo(PathPoint p) = 0;
  virtual void lineTo(PathPoint p) = 0;
  virtual void quadTo(PathPoint control, PathPoint p) = 0;
  virtual void cubicTo(PathPoint control1, PathPoint control2, PathPoint p) = 0;
  virtual void close() = 0;
};

// An outline kept as its list of segments: built once, replayed into any
// sink (scaled or not) as often as needed. Also the recording sink of tests.
class Path final : public PathSink {
 public:
  struct Element {
    enum class Kind { move, line, quad, cubic, close } kind;
    std::array<PathPoint, 3> points{};  // end point last of the ones used
    friend bool operator==(const Element&, const Element&) = default;
  };

  void moveTo(PathPoint p) override;
  void lineTo(PathPoint p) override;
  void quadTo(PathPoint control, PathPoint p) override;
  void cubicTo(PathPoint control1, PathPoint control2, PathPoint p) override;
  void close() override;

  // A rectangle with quarter-ellipse corners of `radius` (clamped to half
  // the shorter side), drawn clockwise from the top edge.
  void addRoundedRect(double x, double y, double width, double height, double radius);
  // An ellipse in the rectangle, as four cubic curves.
  void addEllipse(double x, double y, double width, double height);
  // Appends the segments of another path.
  void append(const Path& other);

  // Sends every segment to `sink`, each point mapped by
  // (x * scaleX + dx, y * scaleY + dy).
  void replay(PathSink& sink, double scaleX = 1, double scaleY = 1, double dx = 0,
              double dy = 0) const;

  bool empty() const { return elements_.empty(); }
  const std::vector<Element>& elements() const { return elements_; }

 private:
  std::vector<Element> elements_;
};

}  // namespace quendix::design
