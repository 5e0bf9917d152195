#pragma once

#include "recording_files/ProcessExecutableLookup.h"

namespace quendix::test {

// The machine's process lookup, for temporary files over real recordings.
inline const ProcessExecutableLookup& machineProcesses() {
  static const ProcExecutableLookup lookup;
  return lookup;
}

}  // namespace quendix::test
