#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace quendix {

class NotificationCenter;
class UserDefaults;

// The last few recordings this program uploaded, newest first, for the
// status menu and the launcher's menu to open or copy again. Kept in the
// user defaults as JSON; every save posts kRecentRecordingsChangedNotification
// (no object, no user info). Main thread.
class RecentRecordingsStore {
 public:
  struct Item {
    std::string id;
    std::string title;
    std::optional<int> durationSeconds;
    std::string url;  // the editor URL, as the service gave it
    std::chrono::system_clock::time_point uploadedAt;

    bool operator==(const Item&) const = default;
  };

  static constexpr const char* kKey = "recentRecordings";
  static constexpr const char* kChangedNotification = "com.quendix.recentRecordingsChanged";
  static constexpr std::size_t kLimit = 5;

  // The program's store over the standard defaults and the default centre.
  RecentRecordingsStore(UserDefaults& defaults, NotificationCenter& notifications);

  // Empty when nothing is stored or any element cannot be read.
  std::vector<Item> items() const;
  // Records a just-uploaded recording as the newest entry, stamped now; an
  // id already listed moves to the front with the new values.
  void add(const std::string& id, const std::string& title, std::optional<int> durationSeconds,
           const std::string& url);
  // Stores the list as it is (empty forgets all) and posts the change; a
  // list that cannot be encoded (text that is not UTF-8) leaves the stored
  // list as it was and posts nothing.
  void save(const std::vector<Item>& items);

 private:
  UserDefaults& defaults_;
  NotificationCenter& notifications_;
};

}  // namespace quendix
