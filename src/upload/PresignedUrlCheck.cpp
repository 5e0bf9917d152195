#include "upload/PresignedUrlCheck.h"

#include <string>

#include "platform/http/AddressPolicy.h"
#include "platform/http/HttpUrl.h"

namespace quendix {

namespace {

bool isHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// RFC 3986: unreserved, gen-delims, sub-delims, and percent escapes.
bool hasOnlyAddressCharacters(std::string_view text) {
  static constexpr std::string_view kAllowed = "-._~:/?#[]@!$&'()*+,;=";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (alnum || kAllowed.find(c) != std::string_view::npos) continue;
    if (c == '%' && i + 2 < text.size() && isHex(text[i + 1]) && isHex(text[i + 2])) {
      i += 2;
      continue;
    }
    return false;
  }
  return true;
}

}  // namespace

bool isWellFormedAddress(std::string_view url) {
  return HttpUrl::parse(url).has_value() && hasOnlyAddressCharacters(url);
}

std::optional<APIError> checkPresignedUrl(std::string_view url) {
  if (!isWellFormedAddress(url)) return APIError::custom("Invalid presigned URL");
  const auto parsed = HttpUrl::parse(url);
  if (AddressPolicy::ofThisBuild().allows(*parsed)) return std::nullopt;
  return APIError::custom(std::string(kInsecurePresignedUrlMessage) + " to " + parsed->scheme +
                          "://" + parsed->host + ". Storage addresses must use https.");
}

}  // namespace quendix
