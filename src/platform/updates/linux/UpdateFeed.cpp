#include "platform/updates/linux/UpdateFeed.h"

#include <cctype>
#include <exception>
#include <string>

#include "foundation/IdGuard.h"
#include "foundation/Json.h"
#include "platform/updates/VersionCompare.h"

namespace quendix {

namespace {

bool isSha256Hex(const std::string& text) {
  if (text.size() != 64) return false;
  for (const char c : text)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

UpdateError badFeed(const std::string& why) {
  return UpdateError(kUpdateErrorFeed, "The update feed could not be read: " + why);
}

}  // namespace

std::vector<UpdateItem> parseUpdateFeed(std::string_view bytes) {
  json::Json feed;
  try {
    feed = json::parse(bytes);
  } catch (const std::exception& e) {
    throw badFeed(e.what());
  }
  if (!feed.is_object() || !feed.contains("items") || !feed["items"].is_array())
    throw badFeed("it lists no items.");
  std::vector<UpdateItem> items;
  for (const auto& entry : feed["items"]) {
    if (!entry.is_object() || !entry.contains("version") || !entry["version"].is_string())
      throw badFeed("an item has no version.");
    UpdateItem item;
    item.version = entry["version"].get<std::string>();
    item.displayVersion = entry.value("displayVersion", item.version);
    item.critical = entry.value("critical", false);
    item.informationOnly = entry.value("informationOnly", false);
    if (!isSafeId(item.version)) throw badFeed("an item's version cannot name a folder.");
    if (!item.informationOnly) {
      item.archiveUrl = entry.value("url", std::string());
      const auto length = entry.find("length");
      if (length != entry.end() && length->is_number_unsigned())
        item.length = length->get<std::uint64_t>();
      item.sha256 = entry.value("sha256", std::string());
      for (auto& c : item.sha256)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (item.archiveUrl.empty() || item.length == 0 || !isSha256Hex(item.sha256))
        throw badFeed("item " + item.version + " has no archive, length or checksum.");
    }
    items.push_back(std::move(item));
  }
  return items;
}

std::optional<UpdateItem> newestUpdateAbove(const std::vector<UpdateItem>& items,
                                            std::string_view current) {
  std::optional<UpdateItem> best;
  for (const auto& item : items) {
    if (compareVersions(item.version, current) <= 0) continue;
    if (!best || compareVersions(item.version, best->version) > 0) best = item;
  }
  return best;
}

}  // namespace quendix
