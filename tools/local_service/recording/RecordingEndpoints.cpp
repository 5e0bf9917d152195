#include "local_service/recording/RecordingEndpoints.h"

#include <httplib.h>

#include <algorithm>
#include <charconv>

#include "foundation/Clock.h"
#include "foundation/Error.h"
#include "local_service/DataFiles.h"
#include "local_service/Router.h"
#include "local_service/recording/StorageServer.h"

namespace quendix::local_service {

namespace {

constexpr const char* kVideoContentType = "video/mp4";
const char* const kVideoWords[] = {"main-video", "ai-inference-video", "camera-video"};
constexpr const char* kRecordingPath = "/api/app/team/([^/]+)/recording/v2/([^/]+)";

std::string expiresAt() {
  return json::formatISO8601(Clock::system().wallNow() + std::chrono::hours(1));
}

std::optional<json::Json> jsonBody(const RecordedRequest& request, httplib::Response& res) {
  try {
    auto body = request.body.empty() ? json::Json::object() : json::parse(request.body);
    if (body.is_object()) return body;
  } catch (const std::exception&) {
  }
  Router::sendEnvelope(res, 422, false, std::string("The body is not a JSON object."));
  return std::nullopt;
}

bool flag(const json::Json& body, const char* key) {
  auto it = body.find(key);
  return it != body.end() && it->is_boolean() && it->get<bool>();
}

json::Json recordingJson(const RecordingEndpoints::Recording& recording) {
  json::Json uploads = json::Json::object();
  for (const auto& [word, upload] : recording.uploads) {
    uploads[word] = {{"upload_id", upload.first}, {"s3_key", upload.second}};
  }
  return {{"team_id", recording.teamId},
          {"user_id", recording.userId},
          {"uploads", uploads},
          {"companion_keys", recording.companionKeys},
          {"completion", recording.completion ? *recording.completion : json::Json()},
          {"cancelled", recording.cancelled},
          {"restarts", recording.restarts},
          {"failure_reports", recording.failureReports}};
}

RecordingEndpoints::Recording recordingFrom(const json::Json& item) {
  RecordingEndpoints::Recording recording;
  recording.teamId = item.at("team_id").get<std::string>();
  recording.userId = item.at("user_id").get<std::string>();
  for (const auto& [word, upload] : item.at("uploads").items()) {
    recording.uploads[word] = {upload.at("upload_id").get<std::string>(),
                               upload.at("s3_key").get<std::string>()};
  }
  recording.companionKeys = item.at("companion_keys").get<std::map<std::string, std::string>>();
  if (!item.at("completion").is_null()) recording.completion = item.at("completion");
  recording.cancelled = item.at("cancelled").get<bool>();
  recording.restarts = item.at("restarts").get<int>();
  recording.failureReports = item.at("failure_reports").get<std::vector<json::Json>>();
  return recording;
}

}  // namespace

RecordingEndpoints::RecordingEndpoints(StorageServer& storage) : storage_(storage) {}

void RecordingEndpoints::load(const std::filesystem::path& file) {
  std::lock_guard lock(mutex_);
  file_ = file;
  const auto kept = readStateFile(file_);
  if (!kept) return;
  try {
    for (const auto& [id, item] : kept->at("recordings").items()) {
      recordings_[id] = recordingFrom(item);
      // Never an id again, even one whose count went missing.
      std::uint64_t number = 0;
      const char* digits = id.data() + std::min<std::size_t>(id.size(), 4);
      if (id.starts_with("rec-") &&
          std::from_chars(digits, id.data() + id.size(), number).ec == std::errc{}) {
        nextRecording_ = std::max(nextRecording_, number + 1);
      }
    }
    nextRecording_ = std::max(nextRecording_, kept->at("next_recording").get<std::uint64_t>());
  } catch (const std::exception&) {
    throw Error("The local service could not read the recordings kept in " + file_.string() + ".",
                "Remove the data folder to start afresh.");
  }
}

void RecordingEndpoints::saveLocked() const {
  if (file_.empty()) return;
  json::Json recordings = json::Json::object();
  for (const auto& [id, recording] : recordings_) recordings[id] = recordingJson(recording);
  writeStateFile(file_, {{"next_recording", nextRecording_}, {"recordings", recordings}});
}

std::optional<RecordingEndpoints::Recording> RecordingEndpoints::recording(
    const std::string& recordingId) const {
  std::lock_guard lock(mutex_);
  auto it = recordings_.find(recordingId);
  if (it == recordings_.end()) return std::nullopt;
  return it->second;
}

std::vector<std::string> RecordingEndpoints::recordingIds() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> ids;
  for (const auto& [id, recording] : recordings_) ids.push_back(id);
  return ids;
}

json::Json RecordingEndpoints::handleFor(const std::string&, const std::string& word,
                                         const Recording& recording) const {
  const auto& [uploadId, key] = recording.uploads.at(word);
  return json::Json{{"upload_id", uploadId}, {"s3_key", key}, {"content_type", kVideoContentType}};
}

json::Json RecordingEndpoints::companionTargets(const Recording& recording) const {
  json::Json urls = json::Json::object();
  for (const auto& [name, key] : recording.companionKeys) {
    urls[name] = json::Json{
        {"upload_url", storage_.presignFile(key)}, {"file_path", key}, {"expires_at", expiresAt()}};
  }
  return urls;
}

void RecordingEndpoints::install(Router& router) {
  if (!router.state().dataDir.empty()) load(router.state().dataDir / "recordings.json");
  auto recordingOf = [this](const RecordedRequest& request,
                            httplib::Response& res) -> std::optional<std::string> {
    const std::string& id = request.pathParameters.at(1);
    std::lock_guard lock(mutex_);
    auto it = recordings_.find(id);
    if (it == recordings_.end() || it->second.teamId != request.pathParameters.at(0)) {
      Router::sendEnvelope(res, 404, false, std::string("Recording not found."));
      return std::nullopt;
    }
    return id;
  };

  router.handle(
      "POST", "/api/app/team/([^/]+)/recording/v2/start",
      [this, &router](const RecordedRequest& request, httplib::Response& res) {
        const auto user = router.requireUser(request, res);
        if (!user) return;
        const auto body = jsonBody(request, res);
        if (!body) return;
        const std::string teamId = request.pathParameters.at(0);
        Recording recording;
        recording.teamId = teamId;
        recording.userId = *user;
        std::string id;
        {
          std::lock_guard lock(mutex_);
          id = "rec-" + std::to_string(nextRecording_++);
        }
        const std::string prefix = "recordings/" + teamId + "/" + id + "/";
        for (const char* word : kVideoWords) {
          if (std::string(word) == "camera-video" && !flag(*body, "camera_enabled")) continue;
          const std::string key = prefix + word + ".mp4";
          recording.uploads[word] = {storage_.createMultipartUpload(key, kVideoContentType), key};
        }
        recording.companionKeys = {{"audio", prefix + "audio.m4a"},
                                   {"events", prefix + "events.json"},
                                   {"normalized_events", prefix + "normalized-events.json"},
                                   {"segments_manifest", prefix + "segments.json"}};
        if (flag(*body, "microphone_enabled")) {
          recording.companionKeys["microphone_audio"] = prefix + "microphone-audio.m4a";
        }
        if (flag(*body, "system_audio_enabled")) {
          recording.companionKeys["system_audio"] = prefix + "system-audio.m4a";
        }
        json::Json data{
            {"recording_id", id},
            {"main_video", handleFor(id, "main-video", recording)},
            {"ai_inference_video_multipart", handleFor(id, "ai-inference-video", recording)},
            {"upload_urls", companionTargets(recording)},
            {"team_public_id", teamId}};
        if (recording.uploads.count("camera-video")) {
          data["camera_video_multipart"] = handleFor(id, "camera-video", recording);
        }
        if (body->contains("project_id")) data["project_public_id"] = (*body)["project_id"];
        // A client that names its capture source hears it confirmed.
        if (body->contains("capture_source")) data["capture_source"] = (*body)["capture_source"];
        {
          std::lock_guard lock(mutex_);
          recordings_[id] = std::move(recording);
          saveLocked();
        }
        Router::sendEnvelope(res, 200, true, std::string("Recording started"), data);
      });

  router.handle(
      "POST", std::string(kRecordingPath) + "/restart",
      [this, &router, recordingOf](const RecordedRequest& request, httplib::Response& res) {
        if (!router.requireUser(request, res)) return;
        const auto id = recordingOf(request, res);
        if (!id) return;
        {
          std::lock_guard lock(mutex_);
          ++recordings_[*id].restarts;
          saveLocked();
        }
        Router::sendEnvelope(res, 200, true, std::string("Recording restarted"));
      });

  router.handle(
      "DELETE", std::string(kRecordingPath) + "/cancel",
      [this, &router, recordingOf](const RecordedRequest& request, httplib::Response& res) {
        if (!router.requireUser(request, res)) return;
        const auto id = recordingOf(request, res);
        if (!id) return;
        {
          std::lock_guard lock(mutex_);
          recordings_[*id].cancelled = true;
          saveLocked();
        }
        Router::sendEnvelope(res, 200, true, std::string("Recording cancelled"));
      });

  // The multipart calls name the upload by upload id and key, which must
  // belong to the recording.
  const std::string multipart =
      std::string(kRecordingPath) + "/(main-video|ai-inference-video|camera-video)/";
  auto uploadOf =
      [this, recordingOf](
          const RecordedRequest& request, httplib::Response& res,
          const json::Json& body) -> std::optional<std::pair<std::string, std::string>> {
    const auto id = recordingOf(request, res);
    if (!id) return std::nullopt;
    const auto uploadId = body.find("upload_id");
    const auto key = body.find("s3_key");
    if (uploadId == body.end() || !uploadId->is_string() || key == body.end() ||
        !key->is_string()) {
      Router::sendEnvelope(res, 422, false, std::string("upload_id and s3_key are required."));
      return std::nullopt;
    }
    // The batch upload addresses every video's upload at the main-video
    // endpoints, so an upload is found by its id and key among all of the
    // recording's.
    std::lock_guard lock(mutex_);
    for (const auto& [word, upload] : recordings_[*id].uploads) {
      if (upload.first == uploadId->get<std::string>() &&
          upload.second == key->get<std::string>()) {
        return upload;
      }
    }
    Router::sendEnvelope(res, 404, false, std::string("Multipart upload not found."));
    return std::nullopt;
  };

  router.handle(
      "POST", multipart + "part-urls",
      [this, &router, uploadOf](const RecordedRequest& request, httplib::Response& res) {
        if (!router.requireUser(request, res)) return;
        const auto body = jsonBody(request, res);
        if (!body) return;
        const auto upload = uploadOf(request, res, *body);
        if (!upload) return;
        const auto numbers = body->find("part_numbers");
        if (numbers == body->end() || !numbers->is_array()) {
          Router::sendEnvelope(res, 422, false, std::string("part_numbers is required."));
          return;
        }
        json::Json parts = json::Json::array();
        for (const auto& number : *numbers) {
          if (!number.is_number_integer() || number.get<std::int64_t>() < 1 ||
              number.get<std::int64_t>() > 10000) {
            Router::sendEnvelope(res, 422, false, std::string("Part numbers run from 1 to 10000."));
            return;
          }
          const auto n = number.get<std::int64_t>();
          parts.push_back({{"part_number", n},
                           {"upload_url", storage_.presignPart(upload->second, upload->first, n)},
                           {"expires_at", expiresAt()}});
        }
        const auto count = parts.size();
        Router::sendEnvelope(res, 200, true, std::nullopt,
                             json::Json{{"parts", std::move(parts)}, {"count", count}});
      });

  router.handle(
      "POST", multipart + "complete-multipart",
      [this, &router, uploadOf](const RecordedRequest& request, httplib::Response& res) {
        if (!router.requireUser(request, res)) return;
        const auto body = jsonBody(request, res);
        if (!body) return;
        const auto upload = uploadOf(request, res, *body);
        if (!upload) return;
        std::vector<StorageServer::CompletedPart> parts;
        const auto list = body->find("parts");
        if (list == body->end() || !list->is_array()) {
          Router::sendEnvelope(res, 422, false, std::string("parts is required."));
          return;
        }
        for (const auto& part : *list) {
          if (!part.is_object() || !part.contains("part_number") ||
              !part["part_number"].is_number_integer() || !part.contains("etag") ||
              !part["etag"].is_string()) {
            Router::sendEnvelope(res, 422, false,
                                 std::string("Each part needs part_number and etag."));
            return;
          }
          parts.push_back(
              {part["part_number"].get<std::int64_t>(), part["etag"].get<std::string>()});
        }
        if (auto error = storage_.completeMultipartUpload(upload->second, upload->first, parts)) {
          Router::sendEnvelope(res, 400, false, *error);
          return;
        }
        Router::sendEnvelope(res, 200, true, std::nullopt, json::Json{{"s3_key", upload->second}});
      });

  router.handle("POST", multipart + "abort-multipart",
                [this, &router, uploadOf](const RecordedRequest& request, httplib::Response& res) {
                  if (!router.requireUser(request, res)) return;
                  const auto body = jsonBody(request, res);
                  if (!body) return;
                  const auto upload = uploadOf(request, res, *body);
                  if (!upload) return;
                  storage_.abortMultipartUpload(upload->second, upload->first);
                  Router::sendEnvelope(res, 200, true, std::string("Multipart upload aborted"));
                });

  router.handle(
      "POST", std::string(kRecordingPath) + "/refresh-upload-targets",
      [this, &router, recordingOf](const RecordedRequest& request, httplib::Response& res) {
        if (!router.requireUser(request, res)) return;
        const auto id = recordingOf(request, res);
        if (!id) return;
        Recording recording;
        {
          std::lock_guard lock(mutex_);
          recording = recordings_[*id];
        }
        // An upload that was completed or aborted meanwhile is opened anew.
        for (auto& [word, upload] : recording.uploads) {
          if (!storage_.hasOpenUpload(upload.second, upload.first)) {
            upload.first = storage_.createMultipartUpload(upload.second, kVideoContentType);
          }
        }
        json::Json data{
            {"main_video", handleFor(*id, "main-video", recording)},
            {"ai_inference_video_multipart", handleFor(*id, "ai-inference-video", recording)},
            {"upload_urls", companionTargets(recording)}};
        if (recording.uploads.count("camera-video")) {
          data["camera_video_multipart"] = handleFor(*id, "camera-video", recording);
        }
        {
          std::lock_guard lock(mutex_);
          recordings_[*id].uploads = recording.uploads;
          saveLocked();
        }
        Router::sendEnvelope(res, 200, true, std::nullopt, data);
      });

  router.handle(
      "POST", std::string(kRecordingPath) + "/complete",
      [this, &router, recordingOf](const RecordedRequest& request, httplib::Response& res) {
        if (!router.requireUser(request, res)) return;
        const auto body = jsonBody(request, res);
        if (!body) return;
        const auto id = recordingOf(request, res);
        if (!id) return;
        const auto key = body->find("main_video_s3_key");
        if (key == body->end() || !key->is_string() ||
            !storage_.objectFile(key->get<std::string>())) {
          Router::sendEnvelope(res, 200, false, std::string("The main video is not in storage."));
          return;
        }
        {
          std::lock_guard lock(mutex_);
          recordings_[*id].completion = *body;
          saveLocked();
        }
        const std::string host = request.header("Host").value_or("127.0.0.1");
        Router::sendEnvelope(res, 200, true, std::string("Recording completed"),
                             json::Json{{"edit_url", "http://" + host + "/editor/" + *id}});
      });

  // The web editor of a completed recording, where the program's links
  // lead (the completion's edit_url, or the team's recordings watching
  // one): a page naming the recording, or 404 for one not completed.
  auto editorPage = [this](const std::string& id, const std::optional<std::string>& teamId,
                           httplib::Response& res) {
    bool completed = false;
    {
      std::lock_guard lock(mutex_);
      const auto it = recordings_.find(id);
      completed = it != recordings_.end() && (!teamId || it->second.teamId == *teamId) &&
                  it->second.completion.has_value();
    }
    if (!completed) {
      res.status = 404;
      res.set_content("No such recording.", "text/plain; charset=utf-8");
      return;
    }
    // Recording ids are the service's own ("rec-N"): nothing to escape.
    res.set_content("<!doctype html><html><head><meta charset=\"utf-8\"><title>Editor · " + id +
                        "</title></head><body><h1 id=\"editor\">" + id + "</h1></body></html>",
                    "text/html; charset=utf-8");
  };
  router.handle("GET", "/editor/([^/]+)",
                [editorPage](const RecordedRequest& request, httplib::Response& res) {
                  editorPage(request.pathParameters.at(0), std::nullopt, res);
                });
  router.handle("GET", "/team/([^/]+)/recordings",
                [editorPage](const RecordedRequest& request, httplib::Response& res) {
                  httplib::Params params;
                  httplib::detail::parse_query_text(request.query, params);
                  const auto watch = params.find("watch");
                  editorPage(watch != params.end() ? watch->second : std::string(),
                             request.pathParameters.at(0), res);
                });

  router.handle(
      "POST", std::string(kRecordingPath) + "/report-failure",
      [this, &router, recordingOf](const RecordedRequest& request, httplib::Response& res) {
        if (!router.requireUser(request, res)) return;
        const auto body = jsonBody(request, res);
        if (!body) return;
        const auto id = recordingOf(request, res);
        if (!id) return;
        {
          std::lock_guard lock(mutex_);
          recordings_[*id].failureReports.push_back(*body);
          saveLocked();
        }
        Router::sendEnvelope(res, 200, true, std::string("Failure reported"));
      });

  // What a user's recording left on the service, by key, for tests that run
  // the process.
  router.handleControl("GET", "/__control/objects",
                       [this](const RecordedRequest&, httplib::Response& res) {
                         json::Json objects = json::Json::object();
                         for (const auto& key : storage_.objectKeys())
                           if (const auto file = storage_.objectFile(key))
                             objects[key] = file->string();
                         Router::sendJson(res, 200, objects);
                       });
}

}  // namespace quendix::local_service
