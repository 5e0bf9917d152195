#include "recording_session/ViewportDimensions.h"

#include "foundation/Error.h"

namespace quendix {
namespace {

std::int64_t requireInteger(const json::Json& in, const char* key) {
  auto it = in.find(key);
  if (it == in.end() || !it->is_number_integer()) {
    throw Error(std::string("Viewport dimensions need an integer \"") + key + "\"");
  }
  return it->get<std::int64_t>();
}

}  // namespace

void to_json(json::Json& out, const ViewportDimensions& viewport) {
  out = json::Json{{"width", viewport.width},
                   {"height", viewport.height},
                   {"pixel_ratio", viewport.pixel_ratio}};
}

void from_json(const json::Json& in, ViewportDimensions& viewport) {
  if (!in.is_object()) throw Error("Viewport dimensions must be a JSON object");
  viewport.width = requireInteger(in, "width");
  viewport.height = requireInteger(in, "height");
  viewport.pixel_ratio = requireInteger(in, "pixel_ratio");
}

}  // namespace quendix
