#pragma once

#include <exception>
#include <string>

namespace quendix {

// The text log lines of the upload code show for a caught failure: the
// error's `errorDescription()` for the program's own errors (an APIError
// writes its own trace line as it is read), `what()` for other standard
// exceptions.
std::string localizedDescription(const std::exception_ptr& error);

}  // namespace quendix
