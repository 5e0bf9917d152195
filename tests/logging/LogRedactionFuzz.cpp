// libFuzzer target for the log redaction: the input chooses a credential
// form, the text before it, the credential and the text after it (split at
// NUL bytes); any output that still holds the credential stops the run.
//
//   build/ci/tests/logging/log_redaction_fuzz -max_total_time=60

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "RedactionProperty.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const auto first = rest.find('\0');
  if (first == std::string_view::npos) return 0;
  const auto second = rest.find('\0', first + 1);
  if (second == std::string_view::npos) return 0;
  const auto planted =
      quendix::test::plant(data[0], rest.substr(0, first),
                           rest.substr(first + 1, second - first - 1), rest.substr(second + 1));
  if (!planted) return 0;
  if (const auto out = quendix::test::leak(*planted)) {
    std::fprintf(stderr, "credential \"%s\" survives\n  input:  %s\n  output: %s\n",
                 planted->credential.c_str(), planted->input.c_str(), out->c_str());
    std::abort();
  }
  return 0;
}
