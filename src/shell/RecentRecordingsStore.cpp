#include "shell/RecentRecordingsStore.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/Clock.h"
#include "foundation/Json.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"

namespace quendix {

namespace {

using json::Json;
using std::chrono::system_clock;

// Dates are stored as seconds since 1 January 2001 UTC, with fraction: the
// form the list has always been written in.
constexpr std::chrono::seconds kReferenceDate{978'307'200};

double storedSeconds(system_clock::time_point t) {
  return std::chrono::duration<double>(t.time_since_epoch() - kReferenceDate).count();
}

system_clock::time_point dateFromStored(double seconds) {
  return system_clock::time_point(
      kReferenceDate +
      std::chrono::duration_cast<system_clock::duration>(std::chrono::duration<double>(seconds)));
}

const Json& required(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end()) throw std::runtime_error("missing key");
  return *it;
}

std::string requiredString(const Json& object, const char* key) {
  const Json& value = required(object, key);
  if (!value.is_string()) throw std::runtime_error("not text");
  return value.get<std::string>();
}

RecentRecordingsStore::Item decodeItem(const Json& object) {
  if (!object.is_object()) throw std::runtime_error("not an object");
  RecentRecordingsStore::Item item;
  item.id = requiredString(object, "id");
  item.title = requiredString(object, "title");
  item.url = requiredString(object, "url");
  const Json& date = required(object, "uploadedAt");
  // A date far outside the clock's range would overflow the conversion.
  if (!date.is_number() || !std::isfinite(date.get<double>()) ||
      std::fabs(date.get<double>()) > 1e11) {
    throw std::runtime_error("not a date");
  }
  item.uploadedAt = dateFromStored(date.get<double>());
  if (const auto d = object.find("durationSeconds"); d != object.end() && !d->is_null()) {
    if (d->is_number_integer() && d->get<std::int64_t>() >= std::numeric_limits<int>::min() &&
        d->get<std::int64_t>() <= std::numeric_limits<int>::max()) {
      item.durationSeconds = static_cast<int>(d->get<std::int64_t>());
    } else {
      throw std::runtime_error("not a whole number of seconds");
    }
  }
  return item;
}

}  // namespace

RecentRecordingsStore::RecentRecordingsStore(UserDefaults& defaults,
                                             NotificationCenter& notifications)
    : defaults_(defaults), notifications_(notifications) {}

std::vector<RecentRecordingsStore::Item> RecentRecordingsStore::items() const {
  const auto data = defaults_.dataForKey(kKey);
  if (!data) return {};
  try {
    const Json list =
        json::parse(std::string_view(reinterpret_cast<const char*>(data->data()), data->size()));
    if (!list.is_array()) return {};
    std::vector<Item> result;
    for (const Json& element : list) result.push_back(decodeItem(element));
    return result;
  } catch (const std::exception&) {
    return {};
  }
}

void RecentRecordingsStore::add(const std::string& id, const std::string& title,
                                std::optional<int> durationSeconds, const std::string& url) {
  auto list = items();
  std::erase_if(list, [&](const Item& item) { return item.id == id; });
  list.insert(list.begin(), Item{id, title, durationSeconds, url, Clock::current().wallNow()});
  if (list.size() > kLimit) list.resize(kLimit);
  save(list);
}

void RecentRecordingsStore::save(const std::vector<Item>& items) {
  std::string text;
  try {
    Json list = Json::array();
    for (const auto& item : items) {
      Json object = {{"id", item.id},
                     {"title", item.title},
                     {"url", item.url},
                     {"uploadedAt", storedSeconds(item.uploadedAt)}};
      if (item.durationSeconds) object["durationSeconds"] = *item.durationSeconds;
      list.push_back(std::move(object));
    }
    text = json::dumpCompact(list);
  } catch (const std::exception&) {
    return;
  }
  defaults_.set(kKey, Data(text.begin(), text.end()));
  notifications_.post(kChangedNotification);
}

}  // namespace quendix
