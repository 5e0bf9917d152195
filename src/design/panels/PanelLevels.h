#pragma once

#include <cstdint>
#include <vector>

namespace quendix::design {

// The stacking of the floating panels. The window manager only knows
// "above"; levels (3, 25, 26, 27) are kept here, and after each ordering in
// the backend raises the shown panels bottom to top in `stackingOrder`.
// Within a level the panel ordered in last is on top.
//
// Main thread only.
class PanelLevels {
 public:
  using WindowId = std::uint64_t;

  void add(WindowId id, int level);
  void setLevel(WindowId id, int level);
  void remove(WindowId id);
  // `id` goes to the top of its level.
  void orderedFront(WindowId id);
  // Every registered window, lowest first.
  std::vector<WindowId> stackingOrder() const;

 private:
  struct Entry {
    WindowId id;
    int level;
    std::uint64_t order;
  };
  std::vector<Entry> entries_;
  std::uint64_t nextOrder_ = 0;
};

}  // namespace quendix::design
