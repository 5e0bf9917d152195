#include "events/normalization/InPlacePasses.h"

#include <utility>

namespace quendix::normalization {

// Each kept record has one destination and destinations keep the input's
// order, so the records moving towards the front can go front to back and
// those moving towards the back, back to front, without either overwriting
// a record that has yet to move. New records then fill the slots left.
void applyRewrite(Events& events, const std::vector<Rewrite>& plan, Events added) {
  const std::size_t n = events.size();
  const auto width = [](const Rewrite& r) {
    return std::size_t{r.before} + (r.keep ? 1u : 0u) + std::size_t{r.after};
  };
  std::size_t total = 0;
  for (const Rewrite& r : plan) total += width(r);
  if (total > n) events.resize(total);

  std::size_t start = 0;  // where record i's output begins
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t to = start + plan[i].before;
    if (plan[i].keep && to < i) events[to] = std::move(events[i]);
    start += width(plan[i]);
  }
  std::size_t end = total;  // one past record i's output
  for (std::size_t i = n; i-- > 0;) {
    const std::size_t to = end - plan[i].after - 1;
    if (plan[i].keep && to > i) events[to] = std::move(events[i]);
    end -= width(plan[i]);
  }
  std::size_t at = 0;
  std::size_t next = 0;
  for (std::size_t i = 0; i < n; ++i) {
    for (std::uint8_t k = 0; k < plan[i].before; ++k) events[at++] = std::move(added[next++]);
    if (plan[i].keep) ++at;
    for (std::uint8_t k = 0; k < plan[i].after; ++k) events[at++] = std::move(added[next++]);
  }
  if (total < n) events.resize(total);
}

}  // namespace quendix::normalization
