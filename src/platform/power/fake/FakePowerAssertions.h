#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/power/PowerAssertions.h"

namespace quendix {

// A PowerAssertions that takes no lock on the machine: it records every
// call, hands out ids 1, 2, 3, ... and can be told to fail. Thread-safe.
class FakePowerAssertions final : public PowerAssertions {
 public:
  struct Call {
    enum class Op { create, release } op;
    std::optional<Kind> kind;            // create only
    std::string name;                    // create only
    std::optional<std::string> details;  // create only
    AssertionId id = kNoAssertion;       // the id given out or asked to release
    int code = 0;                        // what the call answered
  };

  CreateResult create(Kind kind, const std::string& name,
                      const std::optional<std::string>& details) override;
  int release(AssertionId id) override;

  // The next create of `kind` answers `code` (negative) instead of an id.
  void failNextCreate(Kind kind, int code);
  // Every create of `kind` fails with `code` until cleared with 0.
  void failCreates(Kind kind, int code);
  // The next release answers `code` and keeps the assertion held.
  void failNextRelease(int code);

  std::vector<Call> calls() const;
  std::size_t createCount() const;
  std::size_t releaseCount() const;
  // Ids created and not yet released, with their kinds.
  std::map<AssertionId, Kind> held() const;
  void clearCalls();

 private:
  mutable std::mutex mutex_;
  std::vector<Call> calls_;
  std::map<AssertionId, Kind> held_;
  std::map<Kind, int> failOnce_;
  std::map<Kind, int> failAlways_;
  std::optional<int> failNextRelease_;
  AssertionId lastId_ = kNoAssertion;
};

}  // namespace quendix
