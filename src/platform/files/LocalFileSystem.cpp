#include "platform/files/LocalFileSystem.h"

namespace quendix {

std::string_view copyMethodName(LocalFileSystem::CopyMethod method) {
  switch (method) {
    case LocalFileSystem::CopyMethod::clone:
      return "clone";
    case LocalFileSystem::CopyMethod::hardLink:
      return "hard link";
    case LocalFileSystem::CopyMethod::copyFileRange:
      return "copy_file_range";
    case LocalFileSystem::CopyMethod::plainCopy:
      return "plain copy";
  }
  return "plain copy";
}

}  // namespace quendix
