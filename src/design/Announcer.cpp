#include "design/Announcer.h"

namespace quendix::design {

void RecordingAnnouncer::announce(const std::string& text, Priority priority) {
  {
    std::lock_guard lock(mutex_);
    entries_.push_back({text, priority});
  }
  if (log_) log_("Announcement: " + text);
}

std::vector<RecordingAnnouncer::Entry> RecordingAnnouncer::entries() const {
  std::lock_guard lock(mutex_);
  return entries_;
}

}  // namespace quendix::design
