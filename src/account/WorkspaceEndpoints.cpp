#include "account/WorkspaceEndpoints.h"

namespace quendix {

using namespace jsondecode;

WorkspaceEndpoints::TeamRef WorkspaceEndpoints::TeamRef::fromJson(const json::Json& value) {
  const auto& o = object(value, "The team");
  return {requiredString(o, "public_id"), optionalString(o, "name")};
}

WorkspaceEndpoints::ProjectRef WorkspaceEndpoints::ProjectRef::fromJson(const json::Json& value) {
  const auto& o = object(value, "The project");
  return {requiredString(o, "public_id"), optionalString(o, "name")};
}

WorkspaceEndpoints::UserRef WorkspaceEndpoints::UserRef::fromJson(const json::Json& value) {
  const auto& o = object(value, "The user");
  return {optionalString(o, "public_id"), optionalString(o, "email"), optionalString(o, "name")};
}

WorkspaceEndpoints::TeamListItem WorkspaceEndpoints::TeamListItem::fromJson(
    const json::Json& value) {
  const auto& o = object(value, "A team of the list");
  return {requiredString(o, "public_id"), optionalString(o, "name"), optionalBool(o, "is_current"),
          optionalBool(o, "can_record")};
}

WorkspaceEndpoints::TeamsData WorkspaceEndpoints::TeamsData::fromJson(const json::Json& value) {
  const auto& o = object(value, "The teams");
  TeamsData data;
  data.current_team = optionalRecord<TeamRef>(o, "current_team");
  if (auto it = o.find("teams"); it != o.end() && !it->is_null()) {
    if (!it->is_array()) throw JsonDecodingError("The member \"teams\" is not a list.");
    std::vector<TeamListItem> items;
    for (const auto& item : *it) items.push_back(TeamListItem::fromJson(item));
    data.teams = std::move(items);
  }
  data.user = optionalRecord<UserRef>(o, "user");
  return data;
}

WorkspaceEndpoints::Notice WorkspaceEndpoints::Notice::fromJson(const json::Json& value) {
  const auto& o = object(value, "The notice");
  return {optionalString(o, "code"), optionalString(o, "message")};
}

WorkspaceEndpoints::RecordingTargetData WorkspaceEndpoints::RecordingTargetData::fromJson(
    const json::Json& value) {
  const auto& o = object(value, "The recording target");
  auto team = o.find("team");
  if (team == o.end() || team->is_null()) {
    throw JsonDecodingError("The member \"team\" is missing.");
  }
  return {TeamRef::fromJson(*team), optionalRecord<ProjectRef>(o, "project"),
          optionalRecord<Notice>(o, "notice")};
}

}  // namespace quendix
