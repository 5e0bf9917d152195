#pragma once

#include <optional>
#include <string>

#include "foundation/Json.h"
#include "platform/http/HttpRequest.h"

namespace quendix {

// How a call's parameters enter its request.
//  - json: the parameters as a compact JSON body, "Content-Type:
//    application/json" unless the caller set one.
//  - url: as the query of GET, HEAD and DELETE requests, else as a
//    form-encoded body ("application/x-www-form-urlencoded; charset=utf-8").
//    Keys in sorted order; arrays as "key[]=v", objects as "key[sub]=v",
//    Booleans as 1 and 0; every byte outside the unreserved set escaped.
enum class ParameterEncoding { json, url };

// Builds the request of one attempt. Parameters that are not a JSON object
// cannot be encoded: throws HttpClientFailure (category other).
HttpRequest encodeRequest(const std::string& url, HttpMethod method,
                          const std::optional<json::Json>& parameters, ParameterEncoding encoding,
                          const HttpHeaders& headers);

}  // namespace quendix
