#include "support/ShellOutput.h"

#include <array>
#include <cstdio>

namespace quendix::test {

std::string shellOutput(const std::string& command) {
  std::string out;
  std::array<char, 512> buffer{};
  if (FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r")) {
    while (fgets(buffer.data(), buffer.size(), pipe)) out += buffer.data();
    pclose(pipe);
  }
  return out;
}

}  // namespace quendix::test
