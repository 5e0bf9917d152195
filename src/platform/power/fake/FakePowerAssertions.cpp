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

class FakePowerAssertions::FakeSleepDelay final : public SleepDelay {
 public:
  FakeSleepDelay(std::shared_ptr<DelayTable> table, std::uint64_t key)
      : table_(std::move(table)), key_(key) {}
  ~FakeSleepDelay() override {
    std::lock_guard lock(table_->mutex);
    table_->delays.erase(key_);
  }

 private:
  std::shared_ptr<DelayTable> table_;
  std::uint64_t key_;
};

PowerAssertions::SleepDelayResult FakePowerAssertions::delaySleep(const std::string& name,
                                                                  const std::string& why,
                                                                  SleepHandler prepare) {
  std::chrono::microseconds limit;
  {
    std::lock_guard lock(mutex_);
    if (failNextDelay_) {
      const int code = *failNextDelay_;
      failNextDelay_.reset();
      return {code, nullptr, std::chrono::microseconds{0}};
    }
    limit = delayLimit_;
  }
  std::lock_guard lock(delayTable_->mutex);
  const std::uint64_t key = ++delayTable_->lastKey;
  delayTable_->delays.emplace(key, Delay{name, why, std::move(prepare)});
  return {0, std::make_unique<FakeSleepDelay>(delayTable_, key), limit};
}

void FakePowerAssertions::failNextDelay(int code) {
  std::lock_guard lock(mutex_);
  failNextDelay_ = code;
}

void FakePowerAssertions::setDelayLimit(std::chrono::microseconds limit) {
  std::lock_guard lock(mutex_);
  delayLimit_ = limit;
}

std::size_t FakePowerAssertions::suspend() {
  std::vector<std::pair<SleepHandler, std::function<void()>>> toCall;
  {
    std::lock_guard lock(delayTable_->mutex);
    for (auto& [key, delay] : delayTable_->delays) {
      if (delay.asked) continue;
      delay.asked = true;
      std::weak_ptr<DelayTable> weak = delayTable_;
      auto done = [weak, key = key, round = delayTable_->round] {
        auto table = weak.lock();
        if (!table) return;
        std::lock_guard lock(table->mutex);
        auto it = table->delays.find(key);
        if (it != table->delays.end() && table->round == round) it->second.done = true;
      };
      toCall.emplace_back(delay.prepare, std::move(done));
    }
  }
  for (auto& [prepare, done] : toCall) {
    if (prepare) prepare(std::move(done));
  }
  return toCall.size();
}

void FakePowerAssertions::resume() {
  std::lock_guard lock(delayTable_->mutex);
  ++delayTable_->round;
  for (auto& [key, delay] : delayTable_->delays) {
    delay.asked = false;
    delay.done = false;
  }
}

std::size_t FakePowerAssertions::delayCount() const {
  std::lock_guard lock(delayTable_->mutex);
  return delayTable_->delays.size();
}

std::size_t FakePowerAssertions::delaysHoldingSleep() const {
  std::lock_guard lock(delayTable_->mutex);
  return static_cast<std::size_t>(
      std::count_if(delayTable_->delays.begin(), delayTable_->delays.end(),
                    [](const auto& entry) { return entry.second.asked && !entry.second.done; }));
}

std::vector<std::pair<std::string, std::string>> FakePowerAssertions::delays() const {
  std::lock_guard lock(delayTable_->mutex);
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& [key, delay] : delayTable_->delays) out.emplace_back(delay.name, delay.why);
  return out;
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
