#include "shell/NotesStore.h"

#include "foundation/UserDefaults.h"

namespace quendix {

NotesStore::NotesStore(UserDefaults& defaults)
    : defaults_(defaults), body_(defaults.stringForKey(kNotesBodyKey).value_or("")) {}

void NotesStore::setBody(std::string text) {
  defaults_.set(kNotesBodyKey, text);
  body_.set(std::move(text));
}

}  // namespace quendix
