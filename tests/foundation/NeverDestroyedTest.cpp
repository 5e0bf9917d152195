#include <gtest/gtest.h>

#include "foundation/NeverDestroyed.h"

namespace quendix {
namespace {

// Holds nothing on the heap, so the object left undestroyed leaks nothing.
struct Counted {
  Counted(const char* name, int value, int& destroyed)
      : name(name), value(value), destroyed(destroyed) {}
  ~Counted() { ++destroyed; }
  Counted(const Counted&) = delete;
  const char* name;
  int value;
  int& destroyed;
};

TEST(NeverDestroyed, BuildsInPlaceFromItsArgumentsAndNeverRunsTheDestructor) {
  int destroyed = 0;
  {
    NeverDestroyed<Counted> object("clock", 7, destroyed);
    EXPECT_EQ(&*object, object.get());
    EXPECT_STREQ(object->name, "clock");
    EXPECT_EQ(object->value, 7);
  }
  EXPECT_EQ(destroyed, 0);
}

const Counted& passedThrough(const Counted& object) {
  return object;
}

TEST(NeverDestroyed, AConstantIsTakenAsItsObjectWhereAConstReferenceIs) {
  int destroyed = 0;
  {
    const NeverDestroyed<Counted> constant("key", 3, destroyed);
    const Counted& taken = passedThrough(constant);
    EXPECT_EQ(&taken, constant.get());
    EXPECT_EQ(&*constant, constant.get());
    EXPECT_STREQ(constant->name, "key");
  }
  EXPECT_EQ(destroyed, 0);
}

int builds = 0;
struct Shared {
  Shared() { ++builds; }
};

Shared& shared() {
  static NeverDestroyed<Shared> instance;
  return *instance;
}

TEST(NeverDestroyed, AFunctionLocalStaticIsBuiltOnceAndKeepsItsAddress) {
  Shared& first = shared();
  Shared& second = shared();
  EXPECT_EQ(&first, &second);
  EXPECT_EQ(builds, 1);
}

}  // namespace
}  // namespace quendix
