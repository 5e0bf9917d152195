#pragma once

#include <string>
#include <string_view>

namespace quendix {

// The kernel's name for a thread (15 bytes) made from a queue's label, so
// that per-thread CPU (top -H, /proc/<pid>/task) can be read queue by queue:
// the program's "com.quendix." prefix goes; a label still too long keeps its
// last part whole and the first letter of each part before it
// ("com.quendix.videoWriter.encoder" -> "v.encoder").
std::string threadNameFor(std::string_view label);

// Names the calling thread after `label` (see threadNameFor).
void nameCurrentThread(std::string_view label);

}  // namespace quendix
