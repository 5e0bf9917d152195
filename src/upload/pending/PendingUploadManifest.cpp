#include "upload/pending/PendingUploadManifest.h"

#include <cctype>

#include "foundation/Json.h"
#include "recording_files/OwnFolderItems.h"

namespace quendix {

namespace {

using json::Json;

// "YYYY-MM-DDTHH:MM:SSZ" and nothing else.
bool hasWholeSecondForm(std::string_view text) {
  static constexpr std::string_view kPattern = "dddd-dd-ddTdd:dd:ddZ";
  if (text.size() != kPattern.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool ok = kPattern[i] == 'd' ? std::isdigit(static_cast<unsigned char>(text[i])) != 0
                                       : text[i] == kPattern[i];
    if (!ok) return false;
  }
  return true;
}

// Thrown inside `decode` only; turned into "unreadable".
struct Unreadable {};

const Json& required(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) throw Unreadable{};
  return *it;
}

std::string requiredString(const Json& object, const char* key) {
  const Json& value = required(object, key);
  if (!value.is_string()) throw Unreadable{};
  return value.get<std::string>();
}

std::optional<std::string> optionalString(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) throw Unreadable{};
  return it->get<std::string>();
}

// A kept file is named inside its entry folder, never elsewhere: a path
// ("../x", "/etc/hostname") would make an upload send someone else's file.
std::string requiredFileName(const Json& object, const char* key) {
  std::string name = requiredString(object, key);
  if (!own_folder::isPlainName(name)) throw Unreadable{};
  return name;
}

std::optional<std::string> optionalFileName(const Json& object, const char* key) {
  auto name = optionalString(object, key);
  if (name && !own_folder::isPlainName(*name)) throw Unreadable{};
  return name;
}

std::optional<bool> optionalBool(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::nullopt;
  if (!it->is_boolean()) throw Unreadable{};
  return it->get<bool>();
}

}  // namespace

std::string PendingUploadManifest::encode() const {
  Json out = Json::object();
  out["version"] = version;
  out["recordingId"] = recordingId;
  out["teamId"] = teamId;
  json::setOptional(out, "userId", userId);
  out["createdAt"] = json::formatISO8601(createdAt);
  out["videoFile"] = videoFile;
  json::setOptional(out, "spokenAudioFile", spokenAudioFile);
  json::setOptional(out, "microphoneAudioFile", microphoneAudioFile);
  json::setOptional(out, "systemAudioFile", systemAudioFile);
  json::setOptional(out, "aiInferenceVideoFile", aiInferenceVideoFile);
  json::setOptional(out, "cameraVideoFile", cameraVideoFile);
  out["rawEventsFile"] = rawEventsFile;
  if (viewport) out["viewport"] = *viewport;
  out["microphoneWasEnabled"] = microphoneWasEnabled;
  json::setOptional(out, "lastError", lastError);
  // False is never written: a missing key already means "not recovered".
  if (recoveredAfterCrash.value_or(false)) out["recoveredAfterCrash"] = true;
  json::setOptional(out, "microphoneOffsetSeconds", microphoneOffsetSeconds);
  json::setOptional(out, "awaitingDecisionReason", awaitingDecisionReason);
  if (extraCompleteParametersJSON) {
    out["extraCompleteParametersJSON"] = json::base64Encode(*extraCompleteParametersJSON);
  }
  return json::dumpCompact(out);
}

std::optional<PendingUploadManifest> PendingUploadManifest::decode(std::string_view text) {
  Json in;
  try {
    in = json::parse(text);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (!in.is_object()) return std::nullopt;
  try {
    PendingUploadManifest m;
    const Json& version = required(in, "version");
    if (!version.is_number_integer()) throw Unreadable{};
    m.version = version.get<std::int64_t>();
    m.recordingId = requiredString(in, "recordingId");
    m.teamId = requiredString(in, "teamId");
    m.userId = optionalString(in, "userId");
    const std::string created = requiredString(in, "createdAt");
    if (!hasWholeSecondForm(created)) throw Unreadable{};
    const auto date = json::parseISO8601(created);
    if (!date) throw Unreadable{};
    m.createdAt = *date;
    m.videoFile = requiredFileName(in, "videoFile");
    m.spokenAudioFile = optionalFileName(in, "spokenAudioFile");
    m.microphoneAudioFile = optionalFileName(in, "microphoneAudioFile");
    m.systemAudioFile = optionalFileName(in, "systemAudioFile");
    m.aiInferenceVideoFile = optionalFileName(in, "aiInferenceVideoFile");
    m.cameraVideoFile = optionalFileName(in, "cameraVideoFile");
    m.rawEventsFile = requiredFileName(in, "rawEventsFile");
    if (const auto it = in.find("viewport"); it != in.end() && !it->is_null()) {
      m.viewport = it->get<ViewportDimensions>();  // throws on a bad record
    }
    const Json& microphone = required(in, "microphoneWasEnabled");
    if (!microphone.is_boolean()) throw Unreadable{};
    m.microphoneWasEnabled = microphone.get<bool>();
    m.lastError = optionalString(in, "lastError");
    m.recoveredAfterCrash = optionalBool(in, "recoveredAfterCrash");
    if (const auto it = in.find("microphoneOffsetSeconds"); it != in.end() && !it->is_null()) {
      if (!it->is_number()) throw Unreadable{};
      m.microphoneOffsetSeconds = it->get<double>();
    }
    m.awaitingDecisionReason = optionalString(in, "awaitingDecisionReason");
    if (const auto extra = optionalString(in, "extraCompleteParametersJSON")) {
      auto bytes = json::base64Decode(*extra);
      if (!bytes) throw Unreadable{};
      m.extraCompleteParametersJSON = std::move(*bytes);
    }
    return m;
  } catch (const Unreadable&) {
    return std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace quendix
