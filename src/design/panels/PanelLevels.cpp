#include "design/panels/PanelLevels.h"

#include <algorithm>

namespace quendix::design {

void PanelLevels::add(WindowId id, int level) {
  remove(id);
  entries_.push_back({id, level, nextOrder_++});
}

void PanelLevels::setLevel(WindowId id, int level) {
  for (auto& e : entries_)
    if (e.id == id) e.level = level;
}

void PanelLevels::remove(WindowId id) {
  std::erase_if(entries_, [id](const Entry& e) { return e.id == id; });
}

void PanelLevels::orderedFront(WindowId id) {
  for (auto& e : entries_)
    if (e.id == id) e.order = nextOrder_++;
}

std::vector<PanelLevels::WindowId> PanelLevels::stackingOrder() const {
  std::vector<Entry> sorted = entries_;
  std::stable_sort(sorted.begin(), sorted.end(), [](const Entry& a, const Entry& b) {
    return a.level != b.level ? a.level < b.level : a.order < b.order;
  });
  std::vector<WindowId> out;
  out.reserve(sorted.size());
  for (const auto& e : sorted) out.push_back(e.id);
  return out;
}

}  // namespace quendix::design
