#pragma once

#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "api/APIError.h"

namespace quendix {

// What a failed upload attempt means for its card: passing trouble (pause
// and retry by itself), a refusal by the service (trying again does not
// help) or any other failure (the user may try again), and the sentence the
// card shows. Pure functions over the thrown error; callable on any thread.
//
//   if (isTransientUploadError(error)) pauseAndRetry();
//   else showFailed(uploadErrorMessage(error), isRejectedUploadError(error));
//
// A "URL-loading error" here is an HttpClientFailure that carries the
// transport's failure; an error "caused by" one is a RecordingManagerError
// whose underlying error is such a failure.

// Card texts.
inline constexpr std::string_view kWorkspaceRefusesRecordingsText =
    "This workspace doesn\u2019t accept your recordings any more.";
inline constexpr std::string_view kUploadFinishFailedText =
    "Something went wrong while finishing the upload.";

// The error itself when it is an APIError, the wrapped one when it is a
// RecordingManagerError::apiError; nothing otherwise.
std::optional<APIError> apiError(const std::exception_ptr& error);

// True means pause and retry. Looks at an APIError only when the error is
// one itself: the same error wrapped by the recording manager is lasting.
// A service error answered with 404 is final, not passing: the service was
// reached and does not know the recording or its upload, so trying again
// only holds the queue.
bool isTransientUploadError(const std::exception_ptr& error);

// True when the service refused the upload (forbidden, validation, bad
// request, or a 404 answer), directly or wrapped.
bool isRejectedUploadError(const std::exception_ptr& error);

// The card's reason text; never empty.
std::string uploadErrorMessage(const std::exception_ptr& error);

// The service's own message made presentable, or nothing.
std::optional<std::string> uploadServerMessage(const std::exception_ptr& error);

// A message of the service as a sentence for the card, or nothing when it
// looks like a status line, markup, a stack trace, an address, or is too
// short or too long to be a sentence.
std::optional<std::string> presentableServerMessage(std::string_view message);

}  // namespace quendix
