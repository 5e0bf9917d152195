#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace quendix::design {

// Spoken announcements for screen-reader users. The toolkit offers no
// announcement call, so the program's announcer records and logs; names,
// values and roles still reach assistive technology through the widgets.
class Announcer {
 public:
  enum class Priority { medium, high };
  virtual ~Announcer() = default;
  virtual void announce(const std::string& text, Priority priority) = 0;
};

// Keeps every announcement and hands it to `log` (the program passes its
// logger). Thread-safe.
class RecordingAnnouncer final : public Announcer {
 public:
  explicit RecordingAnnouncer(std::function<void(const std::string&)> log = {})
      : log_(std::move(log)) {}
  struct Entry {
    std::string text;
    Priority priority;
    friend bool operator==(const Entry&, const Entry&) = default;
  };
  void announce(const std::string& text, Priority priority) override;
  std::vector<Entry> entries() const;

 private:
  std::function<void(const std::string&)> log_;
  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
};

}  // namespace quendix::design
