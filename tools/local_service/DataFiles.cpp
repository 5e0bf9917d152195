#include "local_service/DataFiles.h"

#include <fstream>

#include "foundation/Error.h"
#include "foundation/Files.h"

namespace quendix::local_service {

void writeDataFile(const std::filesystem::path& path, std::string_view bytes) {
  files::createDirectories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    throw Error("The local service could not write " + path.string() + ".",
                "Check that its data folder is writable and the disk is not full.");
  }
}

}  // namespace quendix::local_service
