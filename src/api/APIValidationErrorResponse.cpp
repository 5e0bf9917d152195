#include "api/APIValidationErrorResponse.h"

#include <nlohmann/json.hpp>

#include "api/JsonDecoding.h"

namespace quendix {

APIValidationErrorResponse APIValidationErrorResponse::decode(std::string_view body) {
  if (body.empty()) throw JsonDecodingError("The body is empty.");
  nlohmann::ordered_json value;
  try {
    value = nlohmann::ordered_json::parse(body);
  } catch (const nlohmann::ordered_json::exception&) {
    throw JsonDecodingError("The body is not valid JSON.");
  }
  if (!value.is_object()) throw JsonDecodingError("The body is not a JSON object.");
  auto text = [&](const char* key) {
    auto it = value.find(key);
    if (it == value.end() || !it->is_string()) {
      throw JsonDecodingError(std::string("The member \"") + key + "\" is missing or not a text.");
    }
    return it->get<std::string>();
  };
  APIValidationErrorResponse response;
  response.error = text("error");
  response.message = text("message");
  auto errors = value.find("errors");
  if (errors == value.end() || !errors->is_object()) {
    throw JsonDecodingError("The member \"errors\" is missing or not an object.");
  }
  for (auto it = errors->begin(); it != errors->end(); ++it) {
    if (!it.value().is_array()) {
      throw JsonDecodingError("The field \"" + it.key() + "\" of \"errors\" is not a list.");
    }
    std::vector<std::string> messages;
    for (const auto& m : it.value()) {
      if (!m.is_string()) {
        throw JsonDecodingError("The field \"" + it.key() + "\" of \"errors\" holds a non-text.");
      }
      messages.push_back(m.get<std::string>());
    }
    response.errors.emplace_back(it.key(), std::move(messages));
  }
  return response;
}

}  // namespace quendix
