#include "local_service/DataFiles.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <string>
#include <system_error>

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

void writeStateFile(const std::filesystem::path& path, const json::Json& state) {
  const auto temporary = std::filesystem::path(path.string() + ".new");
  writeDataFile(temporary, state.dump(1));
  std::error_code error;
  std::filesystem::permissions(
      temporary, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, error);
  if (!error) std::filesystem::rename(temporary, path, error);
  if (error) {
    throw Error("The local service could not write " + path.string() + ".",
                "Check that its data folder is writable and the disk is not full.");
  }
}

std::optional<json::Json> readStateFile(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::exists(path, error)) return std::nullopt;
  try {
    auto state = json::parse(files::readFile(path));
    if (state.is_object()) return state;
  } catch (const Error&) {
  }
  throw Error("The local service could not read the state it kept in " + path.string() + ".",
              "Remove the data folder to start afresh.");
}

std::uint64_t nextNumberAfter(const std::filesystem::path& folder, std::string_view prefix) {
  std::uint64_t largest = 0;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!name.starts_with(prefix)) continue;
    std::uint64_t number = 0;
    const char* first = name.data() + prefix.size();
    const auto [last, error] = std::from_chars(first, name.data() + name.size(), number);
    if (error == std::errc{} && last != first) largest = std::max(largest, number);
  }
  return largest + 1;
}

}  // namespace quendix::local_service
