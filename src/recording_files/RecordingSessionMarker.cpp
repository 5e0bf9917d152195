#include "recording_files/RecordingSessionMarker.h"

#include <cstdint>

#include "foundation/Clock.h"
#include "foundation/IdGuard.h"
#include "foundation/Json.h"

namespace quendix {
namespace {

// Whole-second ISO 8601 in UTC with "Z", and nothing else.
std::optional<RecordingSessionMarker::Date> parseMarkerDate(const std::string& text) {
  auto parsed = json::parseISO8601(text);
  if (!parsed || json::formatISO8601(*parsed) != text) return std::nullopt;
  return parsed;
}

}  // namespace

RecordingSessionMarker RecordingSessionMarker::make(std::string recordingId, std::string teamId,
                                                    std::optional<std::string> userId,
                                                    std::optional<ViewportDimensions> viewport) {
  return {std::move(recordingId),     std::move(teamId),   std::move(userId),
          Clock::current().wallNow(), std::move(viewport), std::nullopt};
}

std::string RecordingSessionMarker::encode() const {
  json::Json object = json::Json::object();
  object["recordingId"] = recordingId;
  object["teamId"] = teamId;
  json::setOptional(object, "userId", userId);
  object["createdAt"] = json::formatISO8601(createdAt);
  json::setOptional(object, "viewport", viewport);
  json::setOptional(object, "processId", processId);
  return json::dumpCompact(object);
}

std::optional<RecordingSessionMarker> RecordingSessionMarker::decode(std::string_view text) {
  try {
    const json::Json object = json::parse(text);
    if (!object.is_object()) return std::nullopt;
    auto requiredString = [&](const char* key) -> std::optional<std::string> {
      auto it = object.find(key);
      if (it == object.end() || !it->is_string()) return std::nullopt;
      return it->get<std::string>();
    };
    auto recordingId = requiredString("recordingId");
    auto teamId = requiredString("teamId");
    auto createdAtText = requiredString("createdAt");
    if (!recordingId || !teamId || !createdAtText || !isSafeId(*recordingId)) return std::nullopt;
    auto createdAt = parseMarkerDate(*createdAtText);
    if (!createdAt) return std::nullopt;

    RecordingSessionMarker marker{*recordingId, *teamId,      std::nullopt,
                                  *createdAt,   std::nullopt, std::nullopt};
    if (auto it = object.find("userId"); it != object.end() && !it->is_null()) {
      if (!it->is_string()) return std::nullopt;
      marker.userId = it->get<std::string>();
    }
    if (auto it = object.find("viewport"); it != object.end() && !it->is_null()) {
      marker.viewport = it->get<ViewportDimensions>();
    }
    if (auto it = object.find("processId"); it != object.end() && !it->is_null()) {
      if (!it->is_number_integer()) return std::nullopt;
      const auto pid = it->get<std::int64_t>();
      if (pid < INT32_MIN || pid > INT32_MAX) return std::nullopt;
      marker.processId = static_cast<std::int32_t>(pid);
    }
    return marker;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace quendix
