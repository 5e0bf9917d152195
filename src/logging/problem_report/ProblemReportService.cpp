#include "logging/problem_report/ProblemReportService.h"

#include "api/DomainError.h"
#include "foundation/DispatchQueue.h"
#include "foundation/Files.h"
#include "foundation/IdGuard.h"
#include "foundation/Task.h"
#include "logging/LogRedaction.h"
#include "logging/Logger.h"
#include "logging/problem_report/ProblemReportPlatform.h"
#include "logging/problem_report/ProblemReportReference.h"
#include "platform/http/HttpUrl.h"

namespace quendix {

namespace {

constexpr const char* kErrorDomain = "LogUpload";

}  // namespace

LogUploadAPIService::LogUploadData LogUploadAPIService::LogUploadData::fromJson(
    const json::Json& value) {
  const auto& object = jsondecode::object(value, "data");
  return {jsondecode::requiredInteger(object, "log_id"),
          jsondecode::optionalString(object, "message"),
          jsondecode::optionalString(object, "reference")};
}

LogUploadAPIService::LogUploadAPIService(std::shared_ptr<APIEnvironment> environment,
                                         LogFileLocator locateLogFile)
    : BaseAPIService(std::move(environment)), locateLogFile_(std::move(locateLogFile)) {
  if (!locateLogFile_) locateLogFile_ = [] { return Logger::shared().expectedLogFileURL(); };
}

std::optional<std::filesystem::path> LogUploadAPIService::resolvedLogFileURL() const {
  auto location = locateLogFile_();
  if (!location) {
    Logger::error("Failed to get application support directory or bundle identifier");
    return std::nullopt;
  }
  Logger::info("Looking for log file at: " + location->string());
  return location;
}

std::string LogUploadAPIService::readRedactedLogData() const {
  const auto location = resolvedLogFileURL();
  if (!location) throw DomainError(kErrorDomain, 1, "Log path unavailable");
  const std::string raw = files::readFile(*location);
  try {
    // Invalid UTF-8 comes back as U+FFFD.
    return redactSensitiveLogContent(raw);
  } catch (const Error&) {
    throw DomainError(kErrorDomain, 3, "Could not encode redacted log");
  }
}

std::string LogUploadAPIService::sendProblemReport(const std::string& teamId,
                                                   const std::string& description,
                                                   bool includeLogs) const {
  std::string logData;
  if (includeLogs) {
    logData = readRedactedLogData();
    if (logData.size() > kMaximumLogBytes) {
      throw APIError::custom("Log file exceeds maximum size limit (5MB)");
    }
  } else {
    logData = kLogsNotIncluded;
  }
  const std::string url =
      apiBase() + "/app/team/" + percentEncodePathSegment(teamId) + "/logs/upload";
  ExtraFields extra = {{"description", description}, {"include_logs", includeLogs ? "1" : "0"}};

  Continuation<APIResult<UploadEnvelope>> answered;
  uploadLogFile(
      url, std::move(logData), std::move(extra),
      [answered](APIResult<UploadEnvelope> result) { answered.resume(std::move(result)); });
  const APIResult<UploadEnvelope> result = answered.await();
  if (!result) {
    logDetailedNetworkError(result.error());
    throw result.error();
  }
  const UploadEnvelope& envelope = result.value();
  if (envelope.success && envelope.data && envelope.data->log_id > 0) {
    if (envelope.data->reference && !envelope.data->reference->empty()) {
      return *envelope.data->reference;
    }
    return formatReportReference(std::to_string(envelope.data->log_id));
  }
  throw APIError::serverError(
      envelope.message.value_or("Failed to upload log file - invalid response"));
}

void LogUploadAPIService::uploadLogFile(const std::string& url, std::string logData,
                                        ExtraFields extraFields,
                                        Completion<UploadEnvelope> completion) const {
  if (!HttpUrl::parse(url)) {
    completion(APIResult<UploadEnvelope>::failure(APIError::custom("Invalid upload URL")));
    return;
  }
  MultipartForm form;
  configureLogUploadFormData(form, std::move(logData));
  for (auto& [name, value] : extraFields) form.append(std::move(name), std::move(value));

  HttpRequest request{HttpMethod::post, url, headers().value_or(HttpHeaders{}), std::move(form)};
  HttpSendOptions options;
  options.uploadProgress = [](std::int64_t sent, std::int64_t total) {
    if (total <= 0) return;
    const auto percent =
        static_cast<int>(static_cast<double>(sent) / static_cast<double>(total) * 100);
    Logger::debug("Log upload progress: " + std::to_string(percent) + "%");
  };
  const auto environment = this->environment();
  const AnyDecoder decoder = jsonDecoder<UploadEnvelope>();
  environment->plainSession().send(
      std::move(request),
      [environment, decoder,
       completion = erase<UploadEnvelope>(std::move(completion))](HttpResponseRecord record) {
        handleResponseAny(environment, DataRequest::evaluate(std::move(record), decoder), decoder,
                          completion);
      },
      std::move(options));
}

void LogUploadAPIService::configureLogUploadFormData(MultipartForm& form, std::string logData) {
  Logger::info("Appending log file - size: " + std::to_string(logData.size()) +
               " bytes (redacted)");
  form.append("log_file", std::move(logData), "app.log", "text/plain");
  form.append("platform", "linux");
  try {
    const std::string details = json::dumpCompact(platformDetails());
    form.append("platform_details", details);
    Logger::info("Platform details added: " + details);
  } catch (const std::exception& e) {
    Logger::error(std::string("Failed to serialize platform details: ") + e.what());
  }
  Logger::info("Log upload form data configured with platform information");
}

void LogUploadAPIService::logDetailedNetworkError(const APIError& error) {
  if (error.kind() != APIError::Kind::networkError || !error.underlyingError()) return;
  const Error& clientError = *error.underlyingError();
  Logger::error(std::string("Log upload network error details: ") + clientError.what());
  if (const auto* failure = dynamic_cast<const HttpClientFailure*>(&clientError)) {
    if (failure->underlying()) {
      Logger::error("Underlying error: " + failure->underlying()->description);
    }
  }
}

}  // namespace quendix
