#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quendix {

// The links later launches hand over, waiting to be handled one at a time.
// Each launch waits in a line of its own and the lines take turns, a new
// launch's first, so a launch's links never wait behind another launch's
// flood. Links that ask for the same thing collapse: a link equal to one
// waiting or being handled adds nothing, and all "new recording" links
// share one place, taken by the latest (the web page's latest choice is the
// one that counts), so that any number of them is handled at most twice
// (the one being handled and the latest after it). Reopens (launches
// without links) collapse the same way.
//
//   inbox.take(urls);                      // one launch's links
//   while (auto next = inbox.next()) {     // one a turn of the event loop
//     handle(*next);
//     inbox.finished();
//   }
//
// A plain object; one thread.
class LinkInbox {
 public:
  // Links waiting, at most; those beyond are dropped.
  explicit LinkInbox(std::size_t capacity) : capacity_(capacity) {}

  // One launch's links, in their order; an empty list is a reopen. Answers
  // how many were dropped for want of room.
  std::size_t take(std::vector<std::string> urls);
  // The next call for the handler (one link, or an empty list for a
  // reopen), which counts as being handled until `finished`; nothing when
  // none waits.
  std::optional<std::vector<std::string>> next();
  void finished();

  bool empty() const { return waiting_ == 0; }
  std::size_t waiting() const { return waiting_; }

 private:
  struct Item {
    std::string key;
    std::vector<std::string> urls;
  };
  struct Launch {
    std::list<Item> items;
  };

  // What a link asks for: equal keys ask for the same thing.
  static std::string keyOf(const std::vector<std::string>& urls);
  static bool isNewRecording(const std::string& key);
  void dropWaitingNewRecording();

  std::size_t capacity_;
  std::size_t waiting_ = 0;
  // Whose turn it is first; a launch leaves once it has none waiting.
  std::list<Launch> launches_;
  std::set<std::string> waitingKeys_;
  // Where the one waiting "new recording" link is.
  struct Place {
    std::list<Launch>::iterator launch;
    std::list<Item>::iterator item;
  };
  std::optional<Place> newRecording_;
  std::optional<std::string> handlingKey_;
  // The "new recording" link being handled.
  std::optional<std::string> handlingNewRecording_;
};

}  // namespace quendix
