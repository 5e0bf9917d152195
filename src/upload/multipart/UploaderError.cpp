#include "upload/multipart/UploaderError.h"

namespace quendix {

namespace {

std::string describe(UploaderError::Kind kind, const std::string& text, std::int64_t number) {
  std::string detail;
  switch (kind) {
    case UploaderError::Kind::fileNotFound:
    case UploaderError::Kind::readFailed:
    case UploaderError::Kind::fileChanged:
      detail = ": " + text;
      break;
    case UploaderError::Kind::fileTooLarge:
    case UploaderError::Kind::missingEtag:
      detail = ": " + std::to_string(number);
      break;
    case UploaderError::Kind::noPartsAfterSlicing:
      break;
  }
  return std::string("The operation couldn\u2019t be completed. (UploaderError.") +
         UploaderError::kindName(kind) + detail + ")";
}

}  // namespace

UploaderError::UploaderError(Kind kind, std::string text, std::int64_t number)
    : Error(describe(kind, text, number)), kind_(kind), text_(std::move(text)), number_(number) {}

UploaderError UploaderError::fileNotFound(std::string path) {
  return {Kind::fileNotFound, std::move(path), 0};
}
UploaderError UploaderError::fileTooLarge(std::int64_t size) {
  return {Kind::fileTooLarge, {}, size};
}
UploaderError UploaderError::missingEtag(std::int64_t partNumber) {
  return {Kind::missingEtag, {}, partNumber};
}
UploaderError UploaderError::readFailed(std::string message) {
  return {Kind::readFailed, std::move(message), 0};
}
UploaderError UploaderError::noPartsAfterSlicing() {
  return {Kind::noPartsAfterSlicing, {}, 0};
}
UploaderError UploaderError::fileChanged(std::string path) {
  return {Kind::fileChanged, std::move(path), 0};
}

const char* UploaderError::kindName(Kind kind) {
  switch (kind) {
    case Kind::fileNotFound:
      return "fileNotFound";
    case Kind::fileTooLarge:
      return "fileTooLarge";
    case Kind::missingEtag:
      return "missingEtag";
    case Kind::readFailed:
      return "readFailed";
    case Kind::noPartsAfterSlicing:
      return "noPartsAfterSlicing";
    case Kind::fileChanged:
      return "fileChanged";
  }
  return "readFailed";
}

}  // namespace quendix
