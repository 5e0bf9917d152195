#include "upload/multipart/ErrorDescription.h"

#include "foundation/Error.h"

namespace quendix {

std::string localizedDescription(const std::exception_ptr& error) {
  if (!error) return "Unknown error";
  try {
    std::rethrow_exception(error);
  } catch (const Error& e) {
    return e.errorDescription();
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "Unknown error";
  }
}

}  // namespace quendix
