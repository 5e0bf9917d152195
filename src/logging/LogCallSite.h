#pragma once

#include <source_location>
#include <string_view>

namespace quendix {

// The file and function that a log line names, taken from the call site so
// that callers write `Logger::info("...")` and nothing more.
//
// `file` is the compiler's source file identifier (a path); `function` is the
// calling function's own name: no return type, scope, parameters or template
// arguments ("startSession", "operator==", "~RecordingSession"). Inside a
// lambda it is the name of the function that wrote the lambda, because a
// lambda has no name a reader could look up.
//
// Plain values; the views point into the compiler's static strings.
struct LogCallSite {
  std::string_view file;
  std::string_view function;

  static LogCallSite from(const std::source_location& where) {
    return {where.file_name(), functionOwnName(where.function_name())};
  }

  // Reduces a compiler's function signature (as `source_location` spells it,
  // "void quendix::Foo::bar(int) const", "quendix::Foo::bar()::<lambda()>")
  // to the function's own name. A text that is not a signature comes back
  // unchanged.
  static std::string_view functionOwnName(std::string_view signature);
};

}  // namespace quendix
