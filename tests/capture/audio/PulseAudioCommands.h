#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>

namespace quendix::test {

// Runs a shell command (pactl, mostly) and answers its output without the
// trailing line break.
inline std::string runCommand(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    ::pclose(pipe);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

// A source name of this test process's own: CTest runs the cases as
// processes side by side on one server, and unloading a shared name would
// take another case's microphone.
inline std::string processSourceName(const std::string& prefix) {
  return prefix + "_" + std::to_string(::getpid());
}

// Loads a 440 Hz sine source at 48 kHz; answers the module index, "" when
// the server refused.
inline std::string loadSineSource(const std::string& name) {
  return runCommand("pactl load-module module-sine-source source_name=" + name +
                    " frequency=440 rate=48000");
}

inline void unloadModule(const std::string& module) { runCommand("pactl unload-module " + module); }

}  // namespace quendix::test
