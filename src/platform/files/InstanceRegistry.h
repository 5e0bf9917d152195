#pragma once

#include <memory>

namespace quendix {

// Tells whether another copy of the program runs for the same user, so that
// work which must have the user's files to itself (the launch purge of kept
// uploads) can stand back.
//
//   if (instances->isAnotherInstanceRunning()) return;
//
// Not a single-instance guard: several copies may run; this only lets each
// see the others. Thread-safe.
class InstanceRegistry {
 public:
  virtual ~InstanceRegistry() = default;

  // True when a live process other than this one has registered. A
  // registration whose process has ended does not count (and is cleaned up
  // on the way). When the registry cannot be read, false: nobody else can be
  // shown to run.
  virtual bool isAnotherInstanceRunning() = 0;
};

}  // namespace quendix
