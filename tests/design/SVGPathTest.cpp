#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "design/SVGPath.h"

namespace quendix::design {
namespace {

// The recorded segments as text, numbers rounded to three decimals:
// "M10,10 L20,20 C1,1 2,2 3,3 Z".
std::string describe(const Path& path) {
  auto num = [](double v) {
    if (std::fabs(v) < 5e-4) v = 0;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    std::string s(buf);
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.') s.pop_back();
    return s;
  };
  auto pt = [&](PathPoint p) { return num(p.x) + "," + num(p.y); };
  std::string out;
  for (const auto& e : path.elements()) {
    if (!out.empty()) out += ' ';
    switch (e.kind) {
      case Path::Element::Kind::move:
        out += "M" + pt(e.points[0]);
        break;
      case Path::Element::Kind::line:
        out += "L" + pt(e.points[0]);
        break;
      case Path::Element::Kind::quad:
        out += "Q" + pt(e.points[0]) + " " + pt(e.points[1]);
        break;
      case Path::Element::Kind::cubic:
        out += "C" + pt(e.points[0]) + " " + pt(e.points[1]) + " " + pt(e.points[2]);
        break;
      case Path::Element::Kind::close:
        out += "Z";
        break;
    }
  }
  return out;
}

TEST(SVGPathTest, CommandsNumbersAndWhereTheParseEnds) {
  struct Case {
    const char* data;
    const char* recorded;
  };
  const Case cases[] = {
      {"", ""},
      {" ,\t\r\n", ""},
      {"10 10 L 5 5", ""},
      {"E5", ""},
      {"M 10 10 20 20 30 30", "M10,10 L20,20 L30,30"},
      {"m 10 10 20 20", "M10,10 L30,30"},
      {"M1 1 L5 1 5 5 Z l1 1", "M1,1 L5,1 L5,5 Z L2,2"},
      {"M1 1 h4 v3 H0 V1", "M1,1 L5,1 L5,4 L0,4 L0,1"},
      // S reflects only after C or S.
      {"M0 0 C1 1 2 2 3 3 S5 5 6 6", "M0,0 C1,1 2,2 3,3 C4,4 5,5 6,6"},
      {"M0 0 C1 1 2 2 3 3 s2 2 3 3 S9 9 9 9", "M0,0 C1,1 2,2 3,3 C4,4 5,5 6,6 C7,7 9,9 9,9"},
      {"M0 0 L3 3 S5 5 6 6", "M0,0 L3,3 C3,3 5,5 6,6"},
      {"M0 0 Q1 1 3 3 S5 5 6 6", "M0,0 Q1,1 3,3 C3,3 5,5 6,6"},
      {"M2 2 S5 5 6 6", "M2,2 C2,2 5,5 6,6"},
      {"M0 0 C1 1 2 2 3 3 Z S5 5 6 6", "M0,0 C1,1 2,2 3,3 Z C0,0 5,5 6,6"},
      {"M1 1 q1 0 2 2", "M1,1 Q2,1 3,3"},
      // Number forms.
      {"M-5-5", "M-5,-5"},
      {"M.5.5", "M0.5,0.5"},
      {"M1.5.5", "M1.5,0.5"},
      {"M5. 1e-2", "M5,0.01"},
      {"M+1E+1,2e1", "M10,20"},
      {"M1 1 L1e 2", "M1,1"},
      {"M1 1 L2e+ 2", "M1,1"},
      {"M1 1 L. 2", "M1,1"},
      // Incomplete parameters add nothing; what cannot be read ends the parse.
      {"M 1 2 3", "M1,2"},
      {"M1 1 C1 2 3 4 5", "M1,1"},
      {"M0 0 T 1 1 L 2 2", "M0,0"},
      {"M0 0 L1 1 t2 2", "M0,0 L1,1"},
      {"M0 0 Z 5 5", "M0,0 Z"},
      {"M0 0 L1 1 \xC3\xA9 L2 2", "M0,0 L1,1"},
      {"M0 0\fL1 1", "M0,0"},
      // Arcs that are lines; flags must be the bytes 0 or 1.
      {"M0 0 A0 5 0 0 1 10 0", "M0,0 L10,0"},
      {"M3 3 A5 5 0 0 1 3 3", "M3,3 L3,3"},
      {"M3 3 a5 5 0 0 1 0 0", "M3,3 L3,3"},
      {"M0 0 A5 5 0 2 1 10 10", "M0,0"},
      {"M0 0 A5 5 0 1", "M0,0"},
      // A half circle: radii too small for the chord are scaled up.
      {"M0 0 A1 1 0 0 1 10 0", "M0,0 C0,-2.761 2.239,-5 5,-5 C7.761,-5 10,-2.761 10,0"},
      {"M1 1 A 1 1 0 015 5 L0 0",
       "M1,1 C2.105,-0.105 3.895,-0.105 5,1 C6.105,2.105 6.105,3.895 5,5 L0,0"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(describe(parseSVGPath(c.data)), c.recorded) << "data: " << c.data;
}

TEST(SVGPathTest, ArcBecomesOneCubicPerQuarterTurnAndEndsWhereItWasAsked) {
  struct Case {
    double degrees;
    bool largeArc;
    std::size_t cubics;
  };
  // Around a circle of radius 10 at the origin, from (10, 0), sweeping positively.
  for (const auto& c :
       {Case{60, false, 1}, Case{120, false, 2}, Case{200, true, 3}, Case{300, true, 4}}) {
    const double a = c.degrees * M_PI / 180;
    char data[160];
    std::snprintf(data, sizeof data, "M10 0 A10 10 0 %d 1 %.17g %.17g L0 0", c.largeArc ? 1 : 0,
                  10 * std::cos(a), 10 * std::sin(a));
    const Path path = parseSVGPath(data);
    ASSERT_EQ(path.elements().size(), c.cubics + 2) << data;
    for (std::size_t i = 1; i <= c.cubics; ++i) {
      const auto& e = path.elements()[i];
      ASSERT_EQ(e.kind, Path::Element::Kind::cubic);
      EXPECT_NEAR(std::hypot(e.points[2].x, e.points[2].y), 10, 1e-9) << data;
    }
    EXPECT_NEAR(path.elements()[c.cubics].points[2].x, 10 * std::cos(a), 1e-9);
    EXPECT_NEAR(path.elements()[c.cubics].points[2].y, 10 * std::sin(a), 1e-9);
  }
  // Relative arcs offset only the end point.
  EXPECT_EQ(describe(parseSVGPath("M5 5 a5 5 0 0 1 5 5")),
            describe(parseSVGPath("M5 5 A5 5 0 0 1 10 10")));
}

TEST(SVGPathTest, OverflowingArcIsAStraightLineAndAllPointsStayFinite) {
  for (const char* data : {"M0 0 A1e-320 1e-320 0 0 1 10 10 L1 1", "M0 0 A1e400 5 0 0 1 10 10 L1 1",
                           "M0 0 A5 5 1e400 0 1 10 10 L1 1", "M-1e308 0 A1 1 0 1 1 1e308 0 L1 1"}) {
    const Path path = parseSVGPath(data);
    ASSERT_EQ(path.elements().size(), 3u) << data;
    EXPECT_EQ(path.elements()[1].kind, Path::Element::Kind::line) << data;
    for (const auto& e : path.elements())
      for (const auto& p : e.points) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << data;
    EXPECT_EQ(path.elements()[2].points[0], (PathPoint{1, 1})) << "the parse goes on";
  }
}

TEST(SVGPathTest, HugeButFiniteArcKeepsEveryPointFinite) {
  const Path path = parseSVGPath("M0 0 A1e308 1e308 0 0 1 1e308 -1e308 L1 1");
  for (const auto& e : path.elements())
    for (const auto& p : e.points) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
  EXPECT_EQ(path.elements().back().points[0], (PathPoint{1, 1}));
}

}  // namespace
}  // namespace quendix::design
