#include "platform/login_item/linux/XdgAutostartLoginItem.h"

#include <optional>
#include <sstream>
#include <system_error>

#include "foundation/Error.h"
#include "foundation/Files.h"

namespace quendix {

namespace {

std::string trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return std::string(text.substr(first, last - first + 1));
}

struct Entry {
  std::optional<std::string> exec;
  bool hidden = false;
};

// The keys of the [Desktop Entry] group that decide; other groups and
// localised keys are not read.
Entry readEntry(const std::string& text) {
  Entry entry;
  bool inMainGroup = false;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const std::string t = trim(line);
    if (t.empty() || t.front() == '#') continue;
    if (t.front() == '[') {
      inMainGroup = t == "[Desktop Entry]";
      continue;
    }
    if (!inMainGroup) continue;
    const auto eq = t.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = trim(std::string_view(t).substr(0, eq));
    const std::string value = trim(std::string_view(t).substr(eq + 1));
    if (key == "Exec") entry.exec = value;
    if (key == "Hidden") entry.hidden = value == "true";
  }
  return entry;
}

}  // namespace

XdgAutostartLoginItem::XdgAutostartLoginItem()
    : XdgAutostartLoginItem(files::configHome() / "autostart",
                            std::filesystem::read_symlink("/proc/self/exe")) {}

XdgAutostartLoginItem::XdgAutostartLoginItem(std::filesystem::path folder,
                                             std::filesystem::path program)
    : folder_(std::move(folder)), program_(std::move(program)) {}

std::string XdgAutostartLoginItem::execValue(const std::filesystem::path& program) {
  // Quoting rules of the Exec key: inside double quotes, " ` $ and \ take a
  // backslash; then the value's own escaping doubles every backslash, and a
  // literal % is written %%.
  std::string quoted = "\"";
  for (const char c : program.string()) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      throw Error("The program's path cannot be written into an autostart entry.",
                  "Move the program to a folder whose path has no control characters.");
    }
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  std::string value;
  for (const char c : quoted) {
    if (c == '\\') {
      value += "\\\\";
    } else if (c == '%') {
      value += "%%";
    } else {
      value += c;
    }
  }
  return value;
}

bool XdgAutostartLoginItem::isEnabled() const {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file(), ec)) return false;
  std::string text;
  try {
    text = files::readFile(file());
    const Entry entry = readEntry(text);
    return !entry.hidden && entry.exec && *entry.exec == execValue(program_);
  } catch (const std::exception&) {
    return false;
  }
}

void XdgAutostartLoginItem::setEnabled(bool enabled) {
  if (!enabled) {
    std::error_code ec;
    std::filesystem::remove(file(), ec);
    if (ec) throw Error("Could not remove " + file().string() + ": " + ec.message());
    return;
  }
  const std::string text =
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=Quendix Recorder\n"
      "Exec=" +
      execValue(program_) +
      "\n"
      "Terminal=false\n"
      "X-GNOME-Autostart-enabled=true\n";
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  if (ec) throw Error("Could not create " + folder_.string() + ": " + ec.message());
  files::atomicWrite(file(), text, 0644);
}

}  // namespace quendix
