// A second copy of the program for the instance registry's tests: registers
// itself in the folder given as its argument, says "ready" on standard
// output, then waits until its standard input closes (or it is killed).
#include <unistd.h>

#include <cstdio>
#include <exception>

#include "platform/files/linux/LockFileInstanceRegistry.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  try {
    quendix::LockFileInstanceRegistry registry(argv[1]);
    registry.registerThisProcess();
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    char byte = 0;
    while (::read(STDIN_FILENO, &byte, 1) > 0) {
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
