#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <string>

namespace quendix {

// Starts a detached shell that waits until process `watched` has ended
// (checking every 0.2 s), then runs `program`. The program's path reaches
// the shell as an argument, never as script text, so no character in it can
// change what runs. Returns whether the shell started. Any thread.
bool startRelaunchHelper(const std::string& program, pid_t watched = ::getpid());

}  // namespace quendix
