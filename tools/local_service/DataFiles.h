#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "foundation/Json.h"

namespace quendix::local_service {

// Writes what the service keeps on disk (records, uploads): a plain write,
// without the flush to stable storage that the program's own files get. A
// test server must answer promptly; a record lost in a crash does not
// matter. Creates the folder. Throws quendix::Error.
void writeDataFile(const std::filesystem::path& path, std::string_view bytes);

// The state the service keeps across its runs (sessions, recordings,
// storage), one JSON file per store: replaced through a rename, so a run
// killed while writing leaves the earlier state whole. Readable by the
// owner only. Throws quendix::Error.
void writeStateFile(const std::filesystem::path& path, const json::Json& state);
// The kept state, or nothing when no earlier run left one. Throws
// quendix::Error for a file that is not a JSON object: starting afresh
// over it would hand out ids and names the earlier run gave.
std::optional<json::Json> readStateFile(const std::filesystem::path& path);

// One more than the largest number N of the names "<prefix>N..." in
// `folder` ("7.bin", "7.parts", "upload-7-ab12", "000007.json"); 1 when
// there are none or the folder does not exist.
std::uint64_t nextNumberAfter(const std::filesystem::path& folder, std::string_view prefix);

}  // namespace quendix::local_service
