#include <benchmark/benchmark.h>

#include <string>

#include "design/HUDPalette.h"
#include "design/SVGPath.h"

namespace quendix::design {
namespace {

// The kind of text the icon set holds: short commands, packed numbers, arcs.
constexpr const char* kIconText =
    "M10.3 4 2.4 17.8A2 2 0 0 0 4.1 20.8h15.8a2 2 0 0 0 1.7-3L13.7 4a2 2 0 0 0-3.4 0z"
    "M7 4.5v15a1 1 0 0 0 1.5.9l12-7.5a1 1 0 0 0 0-1.8l-12-7.5A1 1 0 0 0 7 4.5z";

// Parsing reads each byte a constant number of times: time per byte stays
// flat as the text grows.
void BM_ParsePathData(benchmark::State& state) {
  std::string text;
  for (int i = 0; i < state.range(0); ++i) text += kIconText;
  for (auto _ : state) {
    Path path = parseSVGPath(text);
    benchmark::DoNotOptimize(path);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParsePathData)->Arg(1)->Arg(16)->Arg(256);

// Views compare palettes on every update.
void BM_ComparePalettes(benchmark::State& state) {
  const HUDPalette copy = HUDPalette::darkIncreasedContrast();
  for (auto _ : state) {
    benchmark::DoNotOptimize(copy == HUDPalette::darkIncreasedContrast());
    benchmark::DoNotOptimize(HUDPalette::light() == HUDPalette::lightIncreasedContrast());
  }
}
BENCHMARK(BM_ComparePalettes);

}  // namespace
}  // namespace quendix::design
