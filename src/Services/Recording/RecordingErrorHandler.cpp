#include "Services/Recording/RecordingErrorHandler.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "Services/Recording/RecordingResourceManager.h"
#include "api/APIError.h"
#include "foundation/DispatchQueue.h"
#include "foundation/NeverDestroyed.h"
#include "foundation/UserDefaults.h"
#include "logging/Logger.h"
#include "logging/PortCheck.h"
#include "recording_session/RecordingManagerError.h"
#include "recording_session/RecordingSession.h"
#include "recording_session/RecordingSessionCenter.h"
#include "recording_session/RecordingState.h"

namespace quendix {

namespace {

// Never destroyed: queue threads may still read these while the process
// exits.
const NeverDestroyed<std::string> kRecordingIdKey(RecordingState::kRecordingIdKey);
const NeverDestroyed<std::string> kIsRecordingKey(RecordingState::kIsRecordingKey);

// The one recording error that `error` stands for, with the log lines that
// explain where it came from.
RecordingManagerError normalised(const std::exception_ptr& error, const std::string& at) {
  try {
    std::rethrow_exception(error);
  } catch (const RecordingManagerError& recording) {
    return recording;
  } catch (const APIError& api) {
    Logger::error("API Error at " + at + " - " + api.errorDescription());
    if (api.kind() == APIError::Kind::serverError) {
      Logger::error("Server error message: " + api.message());
    } else if (api.kind() == APIError::Kind::networkError && api.underlyingError()) {
      Logger::error("Network error details: " + api.underlyingError()->errorDescription());
    }
    return RecordingManagerError::apiError(error);
  } catch (const std::system_error& system) {
    Logger::error("Raw error at " + at + ": " + system.what());
    Logger::error("Error details - Category: " + std::string(system.code().category().name()) +
                  ", Code: " + std::to_string(system.code().value()) +
                  ", Description: " + system.code().message());
  } catch (...) {
    Logger::error("Raw error at " + at + ": " + localizedDescription(error));
  }
  return RecordingManagerError::initializationFailed(localizedDescription(error));
}

std::optional<APIError::Kind> apiKind(const RecordingManagerError& error) {
  if (error.kind() != RecordingManagerError::Kind::apiError || !error.underlyingError()) {
    return std::nullopt;
  }
  try {
    std::rethrow_exception(error.underlyingError());
  } catch (const APIError& api) {
    return api.kind();
  } catch (...) {
    return std::nullopt;
  }
}

std::string apiMessage(const RecordingManagerError& error) {
  try {
    std::rethrow_exception(error.underlyingError());
  } catch (const APIError& api) {
    return api.message().empty() ? api.errorDescription() : api.message();
  } catch (...) {
    return error.errorDescription();
  }
}

}  // namespace

std::vector<std::string> RecordingErrorHandler::Presenter::missing() const {
  return PortCheck()
      .require(clearTargetSelection, "clearTargetSelection")
      .require(closeCountdown, "closeCountdown")
      .require(showWorkspaceForbidden, "showWorkspaceForbidden")
      .require(showStartError, "showStartError")
      .missing();
}

RecordingErrorHandler::RecordingErrorHandler(Neighbours neighbours)
    : neighbours_(std::move(neighbours)) {}

std::string RecordingErrorHandler::startErrorDetails(const std::string& description,
                                                     const std::string& at,
                                                     const std::optional<std::string>& recovery) {
  return "Error: " + description + "\nLocation: " + at + "\nRecovery: " + recovery.value_or("");
}

void RecordingErrorHandler::showError(std::exception_ptr error, std::string_view file, int line) {
  const std::string at =
      std::filesystem::path(std::string(file)).filename().string() + ":" + std::to_string(line);
  const auto recordingError = normalised(error, at);
  const std::string description = recordingError.errorDescription();
  Logger::error(description + " at " + at);

  const bool hadRecordingId =
      neighbours_.state().userDefaults.stringForKey(kRecordingIdKey).has_value();
  const auto session = neighbours_.sessions().current();

  // A copy, so that a presentation still queued never outlives its handler.
  auto present = [handler = *this, recordingError, description, at, hadRecordingId,
                  session]() mutable {
    const auto& presenter = handler.neighbours_.presenter;
    if (presenter.clearTargetSelection) presenter.clearTargetSelection();
    if (presenter.closeCountdown) presenter.closeCountdown();
    handler.resetRecordingState(session);
    const std::string details =
        startErrorDetails(description, at, recordingError.recoverySuggestion());
    const auto kind = apiKind(recordingError);
    if (kind == APIError::Kind::updateRequired) return;
    if (kind == APIError::Kind::forbidden && !hadRecordingId) {
      if (presenter.showWorkspaceForbidden)
        presenter.showWorkspaceForbidden(apiMessage(recordingError));
      return;
    }
    if (presenter.showStartError) presenter.showStartError(description, details);
  };
  auto& main = DispatchQueue::main();
  if (main.isCurrent()) {
    present();
  } else {
    main.async(std::move(present));
  }
}

void RecordingErrorHandler::resetRecordingState(const std::shared_ptr<RecordingSession>& session) {
  const auto current = neighbours_.sessions().current();
  if (session != current) {
    Logger::warning("Error belongs to an earlier recording — leaving the current one alone");
    return;
  }
  Logger::info("Resetting recording state due to error");
  auto& defaults = neighbours_.state().userDefaults;
  defaults.set(kIsRecordingKey, false);
  neighbours_.resources().forceCleanupWithCancellation();
  defaults.removeObject(kRecordingIdKey);
  if (session) session->transition(std::nullopt, RecordingSession::Phase::done);
}

}  // namespace quendix
