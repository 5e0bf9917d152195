#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

namespace quendix {

// The elements of `items` whose time lies in [from, to], given `times`, the
// ascending times of `items` position by position. Empty when either list is
// empty or `to` < `from`. Two binary searches, no scan.
template <typename T>
std::span<const T> sliceByTimeRange(std::span<const T> items, std::span<const std::int64_t> times,
                                    std::int64_t from, std::int64_t to) {
  const std::size_t n = std::min(items.size(), times.size());
  if (n == 0 || to < from) return {};
  const auto first = times.begin();
  const auto last = times.begin() + static_cast<std::ptrdiff_t>(n);
  const auto lo = static_cast<std::size_t>(std::lower_bound(first, last, from) - first);
  const auto hi = static_cast<std::size_t>(std::upper_bound(first, last, to) - first);
  if (lo >= hi) return {};
  return items.subspan(lo, hi - lo);
}

}  // namespace quendix
