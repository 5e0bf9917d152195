#pragma once

#include <filesystem>
#include <string_view>

namespace quendix::local_service {

// Writes what the service keeps on disk (records, uploads): a plain write,
// without the flush to stable storage that the program's own files get. A
// test server must answer promptly; a record lost in a crash does not
// matter. Creates the folder. Throws quendix::Error.
void writeDataFile(const std::filesystem::path& path, std::string_view bytes);

}  // namespace quendix::local_service
