#include "platform/power/fake/FakePowerAssertions.h"

#include <algorithm>
#include <cerrno>

namespace quendix {

PowerAssertions::CreateResult FakePowerAssertions::create(
    Kind kind, const std::string& name, const std::optional<std::string>& details) {
  std::lock_guard lock(mutex_);
  Call call{Call::Op::create, kind, name, details, kNoAssertion, 0};
  if (auto it = failOnce_.find(kind); it != failOnce_.end()) {
    call.code = it->second;
    failOnce_.erase(it);
  } else if (auto always = failAlways_.find(kind); always != failAlways_.end()) {
    call.code = always->second;
  }
  if (call.code == 0) {
    call.id = ++lastId_;
    held_.emplace(call.id, kind);
  }
  calls_.push_back(call);
  return {call.code, call.id};
}

int FakePowerAssertions::release(AssertionId id) {
  std::lock_guard lock(mutex_);
  Call call{Call::Op::release, std::nullopt, {}, std::nullopt, id, 0};
  if (failNextRelease_) {
    call.code = *failNextRelease_;
    failNextRelease_.reset();
  } else if (held_.erase(id) == 0) {
    call.code = -EINVAL;
  }
  calls_.push_back(call);
  return call.code;
}

void FakePowerAssertions::failNextCreate(Kind kind, int code) {
  std::lock_guard lock(mutex_);
  failOnce_[kind] = code;
}

void FakePowerAssertions::failCreates(Kind kind, int code) {
  std::lock_guard lock(mutex_);
  if (code == 0) {
    failAlways_.erase(kind);
  } else {
    failAlways_[kind] = code;
  }
}

void FakePowerAssertions::failNextRelease(int code) {
  std::lock_guard lock(mutex_);
  failNextRelease_ = code;
}

std::vector<FakePowerAssertions::Call> FakePowerAssertions::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

std::size_t FakePowerAssertions::createCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(std::count_if(
      calls_.begin(), calls_.end(), [](const Call& c) { return c.op == Call::Op::create; }));
}

std::size_t FakePowerAssertions::releaseCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(std::count_if(
      calls_.begin(), calls_.end(), [](const Call& c) { return c.op == Call::Op::release; }));
}

std::map<PowerAssertions::AssertionId, PowerAssertions::Kind> FakePowerAssertions::held() const {
  std::lock_guard lock(mutex_);
  return held_;
}

void FakePowerAssertions::clearCalls() {
  std::lock_guard lock(mutex_);
  calls_.clear();
}

}  // namespace quendix
