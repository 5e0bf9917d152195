#pragma once

#include <functional>
#include <string>
#include <utility>

#include "foundation/Published.h"

namespace quendix {

class UserDefaults;

// The speaker-notes text, kept across launches under "notesBody". Read once
// when created (empty when absent); every assignment is written at once.
// Main thread.
class NotesStore {
 public:
  static constexpr const char* kNotesBodyKey = "notesBody";

  explicit NotesStore(UserDefaults& defaults);

  std::string body() const { return body_.value(); }
  void setBody(std::string text);
  // The handler gets the current text at once and every new text after.
  [[nodiscard]] Subscription subscribe(std::function<void(const std::string&)> handler) {
    return body_.subscribe(std::move(handler));
  }

 private:
  UserDefaults& defaults_;
  Published<std::string> body_;
};

}  // namespace quendix
