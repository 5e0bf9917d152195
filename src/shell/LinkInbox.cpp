#include "shell/LinkInbox.h"

#include <utility>

#include "foundation/UrlComponents.h"
#include "shell/UrlSchemeHandler.h"

namespace quendix {

namespace {

constexpr char kReopenKey[] = "reopen";
constexpr char kNewRecordingKey[] = "new-recording";

}  // namespace

std::string LinkInbox::keyOf(const std::vector<std::string>& urls) {
  if (urls.empty()) return kReopenKey;
  const auto components = UrlComponents::parse(urls.front());
  if (components.scheme == UrlSchemeHandler::kScheme &&
      (components.host == "new-recording" || components.host == "new-screencast")) {
    return kNewRecordingKey;
  }
  // Any other link: only the very same text asks for the same thing.
  return "link:" + urls.front();
}

bool LinkInbox::isNewRecording(const std::string& key) {
  return key == kNewRecordingKey;
}

void LinkInbox::dropWaitingNewRecording() {
  if (!newRecording_) return;
  newRecording_->launch->items.erase(newRecording_->item);
  newRecording_.reset();
  --waiting_;
}

std::size_t LinkInbox::take(std::vector<std::string> urls) {
  std::vector<std::vector<std::string>> calls;
  if (urls.empty()) {
    calls.emplace_back();
  } else {
    for (auto& url : urls) calls.push_back({std::move(url)});
  }
  // First in the turn: a launch that has just come waits for nobody.
  launches_.emplace_front();
  const auto launch = launches_.begin();
  std::size_t dropped = 0;
  for (auto& call : calls) {
    auto key = keyOf(call);
    if (isNewRecording(key)) {
      // The latest choice replaces the one waiting; the very link being
      // handled asks for nothing more.
      dropWaitingNewRecording();
      if (handlingNewRecording_ == call.front()) continue;
    } else if (waitingKeys_.contains(key) || handlingKey_ == key) {
      continue;
    }
    if (waiting_ >= capacity_) {
      ++dropped;
      continue;
    }
    const bool newRecording = isNewRecording(key);
    if (!newRecording) waitingKeys_.insert(key);
    launch->items.push_back(Item{std::move(key), std::move(call)});
    if (newRecording) newRecording_ = Place{launch, std::prev(launch->items.end())};
    ++waiting_;
  }
  return dropped;
}

std::optional<std::vector<std::string>> LinkInbox::next() {
  while (!launches_.empty() && launches_.front().items.empty()) launches_.pop_front();
  if (launches_.empty()) return std::nullopt;
  const auto launch = launches_.begin();
  if (newRecording_ && newRecording_->item == launch->items.begin()) newRecording_.reset();
  Item item = std::move(launch->items.front());
  launch->items.pop_front();
  --waiting_;
  waitingKeys_.erase(item.key);
  // The other launches' turn before this one's next link.
  if (launch->items.empty()) {
    launches_.erase(launch);
  } else {
    launches_.splice(launches_.end(), launches_, launch);
  }
  handlingKey_ = item.key;
  if (isNewRecording(item.key)) handlingNewRecording_ = item.urls.front();
  return std::move(item.urls);
}

void LinkInbox::finished() {
  handlingKey_.reset();
  handlingNewRecording_.reset();
}

}  // namespace quendix
