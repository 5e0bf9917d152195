#pragma once

#include <cstdint>
#include <string>

#include "foundation/Error.h"

namespace quendix {

// The error of both multipart uploaders (the batch upload and the live
// session). It has no user-facing text of its own: its description is a
// generic sentence naming the case and its value, for logs and support.
// None of its values holds a URL.
class UploaderError : public Error {
 public:
  enum class Kind {
    fileNotFound,         // the batch file has no size, or none above 0
    fileTooLarge,         // above kMultipartMaxFileSize
    missingEtag,          // a part's PUT succeeded without an ETag
    readFailed,           // a part could not be read, or parts or URLs do not add up
    noPartsAfterSlicing,  // slicing produced no parts
    fileChanged,          // a live upload's file shrank or was replaced after parts went up
  };

  static UploaderError fileNotFound(std::string path);
  static UploaderError fileTooLarge(std::int64_t size);
  static UploaderError missingEtag(std::int64_t partNumber);
  static UploaderError readFailed(std::string message);
  static UploaderError noPartsAfterSlicing();
  static UploaderError fileChanged(std::string path);

  Kind kind() const { return kind_; }
  // fileNotFound's or fileChanged's path, or readFailed's message.
  const std::string& text() const { return text_; }
  // fileTooLarge's size or missingEtag's part number.
  std::int64_t number() const { return number_; }

  static const char* kindName(Kind kind);

 private:
  UploaderError(Kind kind, std::string text, std::int64_t number);

  Kind kind_;
  std::string text_;
  std::int64_t number_;
};

}  // namespace quendix
