#include <gtest/gtest.h>

#include "api/APIEmptyData.h"
#include "api/APIErrorResponse.h"
#include "api/APIResponse.h"
#include "api/APIValidationErrorResponse.h"

namespace quendix {
namespace {

// A payload with one required member, standing for the service classes'
// records.
struct Item {
  std::string id;
  static Item fromJson(const json::Json& value) {
    return {jsondecode::requiredString(jsondecode::object(value, "data"), "id")};
  }
};

template <typename T>
bool decodes(const std::string& body) {
  try {
    decodeJsonBody<T>(body);
    return true;
  } catch (const JsonDecodingError&) {
    return false;
  }
}

TEST(ResponseEnvelope, DecodesStrictlyByItsMembers) {
  struct Case {
    const char* body;
    bool decodesAsItem;
  };
  const Case cases[] = {
      {R"({"success":true,"data":{"id":"r1"}})", true},
      {R"({"success":true})", true},                    // no data
      {R"({"success":true,"data":null})", true},        // null data
      {R"({"success":false,"message":"Nope"})", true},  // failure is the caller's business
      {R"({"success":true,"message":null,"extra":[1]})", true},
      {R"({"data":{"id":"r1"}})", false},                            // no success
      {R"({"success":"true"})", false},                              // success as text
      {R"({"success":1})", false},                                   // success as number
      {R"({"success":true,"message":5,"data":{"id":"r"}})", false},  // message a number
      {R"({"success":true,"data":{"id":7}})", false},                // data does not fit
      {R"({"success":true,"data":[]})", false},
      {"null", false},
      {"[]", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decodes<APIResponse<Item>>(c.body), c.decodesAsItem) << c.body;
  }
  const auto envelope = decodeJsonBody<APIResponse<Item>>(R"({"success":true,"data":{"id":"r1"}})");
  EXPECT_TRUE(envelope.success);
  EXPECT_EQ(envelope.data->id, "r1");
}

TEST(ResponseEnvelope, EmptyDataAcceptsAnyValue) {
  for (const char* data : {"{}", "[]", "\"text\"", "3", "true"}) {
    const std::string body = std::string(R"({"success":true,"data":)") + data + "}";
    EXPECT_TRUE(decodes<APIResponse<APIEmptyData>>(body)) << body;
  }
}

TEST(ErrorBodies, ErrorResponseIgnoresExtrasAndValidationNeedsAllThreeMembers) {
  const auto error = decodeJsonBody<APIErrorResponse>(R"({"error":"e","code":9,"request_id":"x"})");
  EXPECT_EQ(error.error, "e");
  EXPECT_FALSE(error.message);

  EXPECT_THROW(APIValidationErrorResponse::decode(R"({"error":"v","errors":{"a":["m"]}})"),
               JsonDecodingError);
  const auto validation = APIValidationErrorResponse::decode(
      R"({"error":"v","message":"m","errors":{"zeta":["z1"],"alpha":["a1","a2"]}})");
  ASSERT_EQ(validation.errors.size(), 2u);
  EXPECT_EQ(validation.errors[0].first, "zeta");  // the body's order, not sorted
}

}  // namespace
}  // namespace quendix
