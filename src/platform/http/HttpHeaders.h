#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quendix {

// An ordered list of HTTP header fields whose names compare without regard
// to letter case, as HTTP defines them: `value("etag")` finds "ETag".
//
// `set` replaces every field of that name (keeping the first one's place);
// `add` appends another field of the same name. Order is kept so that a
// request goes out, and is replayed, exactly as it was built.
//
// A plain value type; not synchronised.
class HttpHeaders {
 public:
  using Field = std::pair<std::string, std::string>;

  HttpHeaders() = default;
  HttpHeaders(std::initializer_list<Field> fields);

  // The first value of `name`, or nullopt.
  std::optional<std::string> value(std::string_view name) const;
  bool contains(std::string_view name) const;
  void set(std::string_view name, std::string_view value);
  void add(std::string_view name, std::string_view value);
  // Returns whether a field was removed.
  bool remove(std::string_view name);

  const std::vector<Field>& fields() const { return fields_; }
  std::size_t size() const { return fields_.size(); }
  bool empty() const { return fields_.empty(); }

  // Names compare case-insensitively, values exactly, order matters.
  bool operator==(const HttpHeaders& other) const;

  static bool namesEqual(std::string_view a, std::string_view b);

 private:
  std::vector<Field> fields_;
};

}  // namespace quendix
