#include "platform/http/HttpSession.h"

#include "foundation/DispatchQueue.h"

namespace quendix {

HttpSession::HttpSession(HttpSessionConfiguration configuration, HttpRequestAdapter adapter)
    : configuration_(std::move(configuration)), adapter_(std::move(adapter)) {}

HttpSession::~HttpSession() = default;

HttpTaskHandle HttpSession::send(HttpRequest request, HttpCompletion completion,
                                 HttpSendOptions options) {
  if (adapter_) request = adapter_(std::move(request));
  DispatchQueue& queue = options.completionQueue ? *options.completionQueue : DispatchQueue::main();
  return start(std::move(request), std::move(completion), std::move(options.uploadProgress), queue);
}

}  // namespace quendix
