#include "upload/records/MainVideoPartUrlsData.h"

#include "api/JsonDecoding.h"

namespace quendix {

MainVideoPartUrlsData MainVideoPartUrlsData::fromJson(const json::Json& value) {
  const auto& o = jsondecode::object(value, "The part URLs");
  auto parts = o.find("parts");
  if (parts == o.end() || parts->is_null()) {
    throw JsonDecodingError("The member \"parts\" is missing.");
  }
  if (!parts->is_array()) throw JsonDecodingError("The member \"parts\" is not a list.");
  MainVideoPartUrlsData data;
  data.parts.reserve(parts->size());
  for (const auto& part : *parts) data.parts.push_back(MainVideoPartUrl::fromJson(part));
  data.count = jsondecode::requiredInteger(o, "count");
  return data;
}

}  // namespace quendix
