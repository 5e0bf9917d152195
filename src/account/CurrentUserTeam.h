#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "account/RecordingServerConsent.h"
#include "api/JsonDecoding.h"

namespace quendix {

// The signed-in user's current team as the service reports it. `publicId`
// names the workspace a recording starts under when no web link chose one.
//
// Decoding is strict but for "recording_consent", which never fails the
// record: an agreement object gives agreed(version), JSON null gives none,
// and an absent key or anything else (a Boolean, a number, a text, an
// object without a whole "version") gives nothing at all.
struct CurrentUserTeam {
  std::string publicId;
  std::string name;
  std::optional<std::string> role;
  std::optional<std::vector<std::string>> permissions;
  std::optional<std::map<std::string, std::string>> settings;
  std::optional<RecordingServerConsent> recordingConsent;

  static CurrentUserTeam fromJson(const json::Json& value);
};

}  // namespace quendix
