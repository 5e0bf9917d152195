#include "account/CurrentUserTeam.h"

#include "account/RecordingConsentPayload.h"

namespace quendix {

using namespace jsondecode;

CurrentUserTeam CurrentUserTeam::fromJson(const json::Json& value) {
  const auto& o = object(value, "The current team");
  CurrentUserTeam team;
  team.publicId = requiredString(o, "public_id");
  team.name = requiredString(o, "name");
  team.role = optionalString(o, "role");
  if (auto it = o.find("permissions"); it != o.end() && !it->is_null()) {
    if (!it->is_array()) throw JsonDecodingError("The member \"permissions\" is not a list.");
    std::vector<std::string> permissions;
    for (const auto& entry : *it) {
      if (!entry.is_string()) {
        throw JsonDecodingError("The member \"permissions\" holds a value that is not a text.");
      }
      permissions.push_back(entry.get<std::string>());
    }
    team.permissions = std::move(permissions);
  }
  if (auto it = o.find("settings"); it != o.end() && !it->is_null()) {
    if (!it->is_object()) throw JsonDecodingError("The member \"settings\" is not an object.");
    std::map<std::string, std::string> settings;
    for (const auto& [key, entry] : it->items()) {
      if (!entry.is_string()) {
        throw JsonDecodingError("The member \"settings\" holds a value that is not a text.");
      }
      settings[key] = entry.get<std::string>();
    }
    team.settings = std::move(settings);
  }
  if (auto it = o.find("recording_consent"); it != o.end()) {
    try {
      team.recordingConsent =
          RecordingServerConsent::agreed(RecordingConsentPayload::fromJson(*it).version);
    } catch (const JsonDecodingError&) {
      if (it->is_null()) team.recordingConsent = RecordingServerConsent::none();
    }
  }
  return team;
}

}  // namespace quendix
