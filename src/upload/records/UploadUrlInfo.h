#pragma once

#include <string>

#include "foundation/Json.h"

namespace quendix {

// One presigned single-PUT target of a companion file, as the service hands
// it out in the start and upload-target refresh answers.
//
// `upload_url` carries its own authorisation in its query: never log it or
// put it into an error text (HttpUrl::forLog shows it without the query).
// The expiry is carried as it comes; nothing parses it.
struct UploadUrlInfo {
  std::string upload_url;
  std::string file_path;  // the file's storage path, sent back at completion
  std::string expires_at;

  // All three texts are non-empty.
  bool isUsable() const;

  // Strict: a missing key or a value that is not a text fails.
  static UploadUrlInfo fromJson(const json::Json& value);

  bool operator==(const UploadUrlInfo&) const = default;
};

}  // namespace quendix
