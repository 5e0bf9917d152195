// The in-place rewrite under the passes: records moving towards the front
// and the back in one list, and new records in the gaps between them.
#include <gtest/gtest.h>

#include "events/normalization/EventBuilders.h"
#include "events/normalization/InPlacePasses.h"

namespace quendix {
namespace {

using namespace quendix::test;
using normalization::Rewrite;

TEST(ApplyRewrite, MovesKeptRecordsAndFillsTheGapsInOrder) {
  struct Case {
    const char* name;
    std::vector<Rewrite> plan;  // for records a@0, b@1, c@2, d@3
    std::vector<std::string> out;
  };
  const Case cases[] = {
      {"nothing changes", {{}, {}, {}, {}}, {"a@0", "b@1", "c@2", "d@3"}},
      {"drops shift the rest forward", {{.keep = false}, {}, {.keep = false}, {}}, {"b@1", "d@3"}},
      {"inserts shift the rest back",
       {{.before = 1}, {.after = 2}, {}, {.after = 1}},
       {"+@0", "a@0", "b@1", "+@1", "+@2", "c@2", "d@3", "+@3"}},
      {"growth before a drop, then a drop before growth",
       {{.after = 1}, {.keep = false}, {.keep = false, .after = 1}, {.before = 2}},
       {"a@0", "+@0", "+@1", "+@2", "+@3", "d@3"}},
      {"a dropped record replaced by two",
       {{}, {.before = 1, .keep = false, .after = 1}, {}, {.keep = false}},
       {"a@0", "+@0", "+@1", "c@2"}},
      {"everything dropped",
       {{.keep = false}, {.keep = false}, {.keep = false}, {.keep = false}},
       {}},
  };
  for (const auto& c : cases) {
    Events events = {act("a", 0), act("b", 1), act("c", 2), act("d", 3)};
    events.reserve(16);
    Events added;
    for (const auto& r : c.plan) {
      for (int k = 0; k < r.before + r.after; ++k) {
        added.push_back(act("+", static_cast<std::int64_t>(added.size())));
      }
    }
    normalization::applyRewrite(events, c.plan, std::move(added));
    EXPECT_EQ(describe(events), c.out) << c.name;
  }
}

}  // namespace
}  // namespace quendix
