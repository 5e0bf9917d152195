#include "platform/http/HttpHeaders.h"

#include <algorithm>

#include "foundation/Text.h"

namespace quendix {

HttpHeaders::HttpHeaders(std::initializer_list<Field> fields) {
  for (const auto& [name, value] : fields) add(name, value);
}

bool HttpHeaders::namesEqual(std::string_view a, std::string_view b) {
  return equalsIgnoringAsciiCase(a, b);
}

std::optional<std::string> HttpHeaders::value(std::string_view name) const {
  for (const auto& field : fields_) {
    if (namesEqual(field.first, name)) return field.second;
  }
  return std::nullopt;
}

bool HttpHeaders::contains(std::string_view name) const {
  return value(name).has_value();
}

void HttpHeaders::set(std::string_view name, std::string_view value) {
  auto first = std::find_if(fields_.begin(), fields_.end(),
                            [&](const Field& f) { return namesEqual(f.first, name); });
  if (first == fields_.end()) {
    fields_.emplace_back(std::string(name), std::string(value));
    return;
  }
  first->first = std::string(name);
  first->second = std::string(value);
  fields_.erase(std::remove_if(std::next(first), fields_.end(),
                               [&](const Field& f) { return namesEqual(f.first, name); }),
                fields_.end());
}

void HttpHeaders::add(std::string_view name, std::string_view value) {
  fields_.emplace_back(std::string(name), std::string(value));
}

bool HttpHeaders::remove(std::string_view name) {
  const auto before = fields_.size();
  fields_.erase(std::remove_if(fields_.begin(), fields_.end(),
                               [&](const Field& f) { return namesEqual(f.first, name); }),
                fields_.end());
  return fields_.size() != before;
}

bool HttpHeaders::operator==(const HttpHeaders& other) const {
  if (fields_.size() != other.fields_.size()) return false;
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    if (!namesEqual(fields_[i].first, other.fields_[i].first) ||
        fields_[i].second != other.fields_[i].second) {
      return false;
    }
  }
  return true;
}

}  // namespace quendix
