#include "upload/RecordingAPIService.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <charconv>
#include <memory>
#include <regex>
#include <stdexcept>

#include "account/ServiceCall.h"
#include "foundation/DispatchQueue.h"
#include "foundation/IdGuard.h"
#include "foundation/Task.h"
#include "logging/Logger.h"
#include "upload/PresignedUrlCheck.h"

namespace quendix {

namespace {

// The service files recordings by the operating system it was told; this
// value is part of the service's contract.
constexpr const char* kOsName = "mac";
constexpr const char* kUnknownVersion = "0.0.0";

// "+7", "-3", "42": an optional sign, then decimal digits only, within 64
// bits. "1.2" and "" are not build numbers the service can store.
std::optional<std::int64_t> buildNumberAsInteger(const std::string& text) {
  std::string_view digits = text;
  bool negative = false;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty() ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  const std::string signedText = (negative ? "-" : "") + std::string(digits);
  std::int64_t value = 0;
  const auto [end, ec] =
      std::from_chars(signedText.data(), signedText.data() + signedText.size(), value);
  if (ec != std::errc{} || end != signedText.data() + signedText.size()) return std::nullopt;
  return value;
}

// {"width":W,"height":H,"pixel_ratio":R}, members in this order, compact.
std::string viewportText(const ViewportDimensions& viewport) {
  return "{\"width\":" + std::to_string(viewport.width) +
         ",\"height\":" + std::to_string(viewport.height) +
         ",\"pixel_ratio\":" + std::to_string(viewport.pixel_ratio) + "}";
}

// The answers of start, part URLs and refresh carry presigned addresses,
// whose queries are their authorisation. A decoding error keeps the body,
// and its log line shows the start of it: keep the queries out of both.
APIError withoutPresignedQueries(const APIError& error) {
  if (error.kind() != APIError::Kind::decodingError || !error.data()) return error;
  static const std::regex kUploadUrl(R"re(("upload_url"\s*:\s*"[^"?]*)\?[^"]*")re");
  return APIError::decodingError(error.underlyingError(),
                                 std::regex_replace(*error.data(), kUploadUrl, "$1?[REDACTED]\""));
}

// `awaitServiceCall` for the calls whose answers carry presigned addresses.
template <typename T>
T awaitPresigningCall(const std::function<void(BaseAPIService::Completion<T>)>& start) {
  try {
    return awaitServiceCall<T>(start);
  } catch (const APIError& error) {
    throw withoutPresignedQueries(error);
  }
}

}  // namespace

RecordingAPIService::RecordingAPIService(std::shared_ptr<APIEnvironment> environment,
                                         Neighbours neighbours)
    : BaseAPIService(std::move(environment)), neighbours_(std::move(neighbours)) {}

std::string RecordingAPIService::recordingsBase(const std::string& teamId) const {
  return apiBase() + "/app/team/" + percentEncodePathSegment(teamId) + "/recording/v2";
}

std::string RecordingAPIService::recordingPath(const std::string& teamId,
                                               const std::string& recordingId) const {
  return recordingsBase(teamId) + "/" + percentEncodePathSegment(recordingId);
}

std::string RecordingAPIService::appVersion() const {
  if (neighbours_.appShortVersion) {
    if (auto version = neighbours_.appShortVersion()) return *version;
  }
  return kUnknownVersion;
}

// MARK: - Start, restart, cancel

json::Json RecordingAPIService::startBody(
    const std::string& recordingType, const std::string& recordingTypeDetails,
    const std::optional<ExtraParameters>& extraParameters) const {
  json::Json body = json::Json::object();
  body["recording_type"] = recordingType;
  body["recording_type_details"] = recordingTypeDetails;
  body["environment"] = "production";
  body["os"] = kOsName;
  body["app_version"] = appVersion();
  const std::string buildNumber =
      neighbours_.currentBuildNumber ? neighbours_.currentBuildNumber() : std::string("1");
  if (auto version = buildNumberAsInteger(buildNumber)) body["version"] = *version;
  if (neighbours_.handOffProjectId) {
    if (auto projectId = neighbours_.handOffProjectId()) {
      body["project_id"] = *projectId;
      Logger::info("Including project_id in v2 recording start: " + *projectId);
    }
  }
  body["microphone_enabled"] = neighbours_.isMicrophoneEnabled && neighbours_.isMicrophoneEnabled();
  body["camera_enabled"] = neighbours_.isCameraEnabled && neighbours_.isCameraEnabled();
  body["system_audio_enabled"] = neighbours_.systemAudioEnabled && neighbours_.systemAudioEnabled();
  if (extraParameters) {
    for (const auto& [key, value] : *extraParameters) body[key] = value;
  }
  return body;
}

RecordingAPIService::StartRecordingData RecordingAPIService::start(
    const std::string& teamId, const std::string& recordingType,
    const std::string& recordingTypeDetails, const std::optional<ExtraParameters>& extraParameters,
    const Opened& opened) {
  if (teamId.empty()) throw APIError::missingData("Team ID is required");
  const std::string url = recordingsBase(teamId) + "/start";
  json::Json body = startBody(recordingType, recordingTypeDetails, extraParameters);
  const std::string buildNumber =
      neighbours_.currentBuildNumber ? neighbours_.currentBuildNumber() : std::string("1");
  Logger::info("Starting v2 recording: type=" + recordingType +
               ", details=" + recordingTypeDetails + ", os=" + kOsName +
               ", appVersion=" + appVersion() + ", buildNumber=" + buildNumber);

  using Envelope = Response<StartRecordingData>;
  AnyDecoder decoder = [opened](std::string_view text) -> std::any {
    auto decoded = decodeJsonBody<Envelope>(text);
    if (opened && decoded.success && decoded.data && decoded.data->isUsable()) {
      try {
        opened(*decoded.data);
      } catch (const std::exception& e) {
        Logger::error(std::string("Could not note the opened recording: ") + e.what());
      }
    }
    return decoded;
  };
  auto envelope = awaitPresigningCall<Envelope>([&](Completion<Envelope> done) {
    requestAny(environment(),
               makeCall(url, HttpMethod::post, std::move(body), ParameterEncoding::json,
                        std::nullopt, std::move(decoder)),
               erase<Envelope>(std::move(done)));
  });
  if (envelope.success && envelope.data && envelope.data->isUsable()) {
    return std::move(*envelope.data);
  }
  throw APIError::serverError(
      envelope.message.value_or("Could not start recording - invalid response"));
}

void RecordingAPIService::voidPost(const std::string& url) {
  using Envelope = Response<EmptyData>;
  auto envelope = awaitServiceCall<Envelope>([&](Completion<Envelope> done) {
    request<Envelope>(url, HttpMethod::post, std::nullopt, ParameterEncoding::json, std::nullopt,
                      std::move(done));
  });
  if (!envelope.success) throw APIError::serverError(envelope.message.value_or("Request failed"));
}

void RecordingAPIService::restart(const std::string& teamId, const std::string& recordingId) {
  if (teamId.empty() || recordingId.empty()) {
    throw APIError::missingData("Team ID and recording ID are required");
  }
  voidPost(recordingPath(teamId, recordingId) + "/restart");
}

void RecordingAPIService::cancel(const std::string& teamId, const std::string& recordingId) {
  if (teamId.empty() || recordingId.empty()) {
    throw APIError::missingData("Team ID and recording ID are required");
  }
  const std::string url = recordingPath(teamId, recordingId) + "/cancel";
  using Envelope = Response<EmptyData>;
  auto envelope = awaitServiceCall<Envelope>([&](Completion<Envelope> done) {
    request<Envelope>(url, HttpMethod::del, std::nullopt, ParameterEncoding::json, std::nullopt,
                      std::move(done));
  });
  if (!envelope.success) {
    throw APIError::serverError(envelope.message.value_or("Failed to cancel recording"));
  }
}

// MARK: - Multipart uploads

std::vector<MainVideoPartUrl> RecordingAPIService::requestMultipartPartUrls(
    MultipartUploadKind kind, const std::string& teamId, const std::string& recordingId,
    const std::string& uploadId, const std::string& s3Key,
    const std::vector<std::int64_t>& partNumbers) {
  if (partNumbers.empty()) return {};
  const std::string url =
      recordingPath(teamId, recordingId) + "/" + std::string(pathSegment(kind)) + "/part-urls";
  json::Json body{{"upload_id", uploadId}, {"s3_key", s3Key}, {"part_numbers", partNumbers}};
  using Envelope = Response<MainVideoPartUrlsData>;
  auto envelope = awaitPresigningCall<Envelope>([&](Completion<Envelope> done) {
    request<Envelope>(url, HttpMethod::post, std::move(body), ParameterEncoding::json, std::nullopt,
                      std::move(done));
  });
  if (envelope.success && envelope.data) return std::move(envelope.data->parts);
  throw APIError::serverError(envelope.message.value_or("Failed to mint part URLs"));
}

std::string RecordingAPIService::completeMultipart(
    MultipartUploadKind kind, const std::string& teamId, const std::string& recordingId,
    const std::string& uploadId, const std::string& s3Key, std::vector<UploadedPart> parts) {
  if (parts.empty()) throw APIError::missingData("At least one uploaded part is required");
  std::stable_sort(parts.begin(), parts.end(), [](const UploadedPart& a, const UploadedPart& b) {
    return a.part_number < b.part_number;
  });
  json::Json list = json::Json::array();
  for (const auto& part : parts) list.push_back(part.toJson());
  const std::string url = recordingPath(teamId, recordingId) + "/" +
                          std::string(pathSegment(kind)) + "/complete-multipart";
  json::Json body{{"upload_id", uploadId}, {"s3_key", s3Key}, {"parts", std::move(list)}};
  using Envelope = Response<MainVideoCompleteData>;
  auto envelope = awaitServiceCall<Envelope>([&](Completion<Envelope> done) {
    request<Envelope>(url, HttpMethod::post, std::move(body), ParameterEncoding::json, std::nullopt,
                      std::move(done));
  });
  if (!envelope.success) {
    throw APIError::serverError(envelope.message.value_or("Failed to complete multipart upload"));
  }
  return envelope.data ? envelope.data->s3_key : s3Key;
}

void RecordingAPIService::abortMultipart(MultipartUploadKind kind, const std::string& teamId,
                                         const std::string& recordingId,
                                         const std::string& uploadId, const std::string& s3Key) {
  const std::string word(pathSegment(kind));
  const std::string url = recordingPath(teamId, recordingId) + "/" + word + "/abort-multipart";
  json::Json body{{"upload_id", uploadId}, {"s3_key", s3Key}};
  using Envelope = Response<EmptyData>;
  try {
    awaitServiceCall<Envelope>([&](Completion<Envelope> done) {
      request<Envelope>(url, HttpMethod::post, std::move(body), ParameterEncoding::json,
                        std::nullopt, std::move(done));
    });
  } catch (const APIError& error) {
    Logger::warning("Best-effort abort of " + word +
                    " multipart upload failed: " + error.errorDescription());
    return;
  } catch (const std::exception& error) {
    Logger::warning("Best-effort abort of " + word + " multipart upload failed: " + error.what());
    return;
  }
  Logger::info("Aborted " + word + " multipart upload " + uploadId);
}

RecordingAPIService::RefreshUploadTargetsData RecordingAPIService::refreshUploadTargets(
    const std::string& teamId, const std::string& recordingId) {
  if (teamId.empty() || recordingId.empty()) {
    throw APIError::missingData("Team ID and recording ID are required");
  }
  const std::string url = recordingPath(teamId, recordingId) + "/refresh-upload-targets";
  using Envelope = Response<RefreshUploadTargetsData>;
  auto envelope = awaitPresigningCall<Envelope>([&](Completion<Envelope> done) {
    request<Envelope>(url, HttpMethod::post, std::nullopt, ParameterEncoding::json, std::nullopt,
                      std::move(done));
  });
  if (envelope.success && envelope.data && envelope.data->isUsable()) {
    return std::move(*envelope.data);
  }
  throw APIError::serverError(envelope.message.value_or("Failed to refresh upload targets"));
}

// MARK: - Presigned PUT

APIResult<HttpResponse> RecordingAPIService::validatePutResponse(const HttpResponseRecord& record) {
  if (record.failure) {
    return APIResult<HttpResponse>::failure(APIError::networkError(
        std::make_shared<HttpClientFailure>(HttpClientFailure::fromTransport(*record.failure))));
  }
  if (!record.response) return APIResult<HttpResponse>::failure(APIError::invalidResponse());
  if (record.response->isSuccess()) return APIResult<HttpResponse>::success(*record.response);
  // The HTTP client's validation refuses the status before anything else
  // looks at it, so it reaches the caller as a network error.
  return APIResult<HttpResponse>::failure(
      APIError::networkError(std::make_shared<HttpClientFailure>(
          HttpClientFailure::unacceptableStatus(record.response->statusCode))));
}

void RecordingAPIService::putFile(const std::filesystem::path& fileUrl,
                                  const UploadUrlInfo& uploadInfo, const std::string& contentType,
                                  std::function<void(double)> onProgress) {
  if (auto refused = checkPresignedUrl(uploadInfo.upload_url)) throw *refused;
  if (DispatchQueue::main().isCurrent()) {
    throw Error("A file upload was awaited on the main thread; run it from a task.");
  }
  HttpRequest request;
  request.method = HttpMethod::put;
  request.url = uploadInfo.upload_url;
  request.headers.set("Content-Type", contentType);
  request.body = FileBody{fileUrl};

  HttpSendOptions options;  // progress and completion on the main queue
  if (onProgress) {
    options.uploadProgress = [onProgress](std::int64_t sent, std::int64_t total) {
      if (total > 0) onProgress(static_cast<double>(sent) / static_cast<double>(total));
    };
  }
  Continuation<std::shared_ptr<HttpResponseRecord>> done;
  uploadSession().send(
      std::move(request),
      [done](HttpResponseRecord record) {
        done.resume(std::make_shared<HttpResponseRecord>(std::move(record)));
      },
      std::move(options));
  const auto record = done.await();
  auto result = validatePutResponse(*record);
  if (!result) throw result.error();
}

// MARK: - Completion and failure report

json::Json RecordingAPIService::completeBody(const CompleteRecordingInput& input) {
  json::Json body = json::Json::object();
  body["main_video_s3_key"] = input.mainVideoS3Key;
  body["events_file_path"] = input.eventsFilePath;
  body["normalized_events_file_path"] = input.normalizedEventsFilePath;
  body["segments_manifest_file_path"] = input.segmentsManifestFilePath;
  body["duration"] = input.durationMs;
  json::setOptional(body, "main_video_file_size_kb", input.mainVideoFileSizeKb);
  json::setOptional(body, "events_file_size_kb", input.eventsFileSizeKb);
  json::setOptional(body, "normalized_events_file_size_kb", input.normalizedEventsFileSizeKb);
  json::setOptional(body, "segments_manifest_file_size_kb", input.segmentsManifestFileSizeKb);
  json::setOptional(body, "audio_file_path", input.audioFilePath);
  json::setOptional(body, "audio_file_size_kb", input.audioFileSizeKb);
  json::setOptional(body, "microphone_audio_file_path", input.microphoneAudioFilePath);
  json::setOptional(body, "microphone_audio_file_size_kb", input.microphoneAudioFileSizeKb);
  json::setOptional(body, "system_audio_file_path", input.systemAudioFilePath);
  json::setOptional(body, "system_audio_file_size_kb", input.systemAudioFileSizeKb);
  json::setOptional(body, "camera_video_file_path", input.cameraVideoFilePath);
  json::setOptional(body, "camera_video_file_size_kb", input.cameraVideoFileSizeKb);
  json::setOptional(body, "ai_inference_video_file_path", input.aiInferenceVideoFilePath);
  json::setOptional(body, "ai_inference_video_file_size_kb", input.aiInferenceVideoFileSizeKb);
  body["viewport_dimensions"] = viewportText(input.viewport);
  json::setOptional(body, "microphone_offset_ms", input.microphoneOffsetMs);
  if (input.extraParameters) {
    for (const auto& [key, value] : *input.extraParameters) body[key] = value;
  }
  return body;
}

std::string RecordingAPIService::complete(const std::string& teamId, const std::string& recordingId,
                                          const CompleteRecordingInput& input) {
  const std::string url = recordingPath(teamId, recordingId) + "/complete";
  json::Json body = completeBody(input);
  using Envelope = Response<CompleteRecordingData>;
  auto envelope = awaitServiceCall<Envelope>([&](Completion<Envelope> done) {
    request<Envelope>(url, HttpMethod::post, std::move(body), ParameterEncoding::json, std::nullopt,
                      std::move(done));
  });
  if (envelope.success && envelope.data && !envelope.data->edit_url.empty() &&
      isWellFormedAddress(envelope.data->edit_url)) {
    std::optional<std::string> message;
    if (envelope.data->workspace_notice) message = envelope.data->workspace_notice->message;
    if (neighbours_.showWorkspaceNotice) {
      // The store is told on the main queue before the caller resumes.
      auto show = neighbours_.showWorkspaceNotice;
      performOn(DispatchQueue::main(), [&] { show(message); });
    }
    return envelope.data->edit_url;
  }
  throw APIError::serverError(envelope.message.value_or("Failed to complete recording"));
}

std::string RecordingAPIService::prefixCharacters(const std::string& text, std::size_t limit) {
  // Every character takes at least one byte.
  if (text.size() <= limit) return text;
  const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> characters(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status) || !characters) {
    // Without the break rules, at least never split a code point.
    std::string out;
    icu::UnicodeString cut =
        unicode.tempSubString(0, unicode.moveIndex32(0, static_cast<int32_t>(limit)));
    return cut.toUTF8String(out);
  }
  characters->setText(unicode);
  int32_t end = characters->first();
  for (std::size_t count = 0; count < limit; ++count) {
    const int32_t next = characters->next();
    if (next == icu::BreakIterator::DONE) return text;
    end = next;
  }
  std::string out;
  return unicode.tempSubString(0, end).toUTF8String(out);
}

json::Json RecordingAPIService::failureReportBody(const std::string& errorMessage,
                                                  const std::optional<std::string>& errorPhase,
                                                  const std::optional<std::string>& logData) const {
  json::Json body = json::Json::object();
  body["error_message"] = prefixCharacters(errorMessage, kMaxFailureMessageCharacters);
  body["app_version"] = appVersion();
  body["os"] = kOsName;
  json::setOptional(body, "error_phase", errorPhase);
  json::setOptional(body, "log_data", logData);
  return body;
}

void RecordingAPIService::reportFailure(const std::string& teamId, const std::string& recordingId,
                                        const std::string& errorMessage,
                                        const std::optional<std::string>& errorPhase,
                                        const std::optional<std::string>& logData) {
  if (teamId.empty() || recordingId.empty()) return;
  request<Response<EmptyData>>(
      recordingPath(teamId, recordingId) + "/report-failure", HttpMethod::post,
      failureReportBody(errorMessage, errorPhase, logData), ParameterEncoding::json, std::nullopt,
      [](APIResult<Response<EmptyData>>) {});
}

}  // namespace quendix
