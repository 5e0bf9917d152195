#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quendix {

// The parts of an absolute URL the program reads (RFC 3986): the scheme and
// host as written, and the query's items with their names and values
// percent-decoded. Not a general URL type: no normalisation, no
// resolution, no path.
struct UrlComponents {
  struct QueryItem {
    std::string name;
    std::optional<std::string> value;  // none for an item without "="
    bool operator==(const QueryItem&) const = default;
  };

  std::optional<std::string> scheme;
  std::optional<std::string> host;
  // None without a "?", or when the query holds a broken percent escape.
  std::optional<std::vector<QueryItem>> queryItems;

  static UrlComponents parse(std::string_view url);
};

}  // namespace quendix
