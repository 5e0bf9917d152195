#include "foundation/UserDefaults.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <limits>
#include <mutex>
#include <utility>

#include "foundation/Error.h"
#include "foundation/Files.h"
#include "foundation/Json.h"

namespace quendix {

// ---------------------------------------------------------------------------
// DefaultsValue

DefaultsValue::DefaultsValue(bool v) : value_(v) {}
DefaultsValue::DefaultsValue(int v) : value_(static_cast<std::int64_t>(v)) {}
DefaultsValue::DefaultsValue(std::int64_t v) : value_(v) {}
DefaultsValue::DefaultsValue(double v) : value_(v) {}
DefaultsValue::DefaultsValue(const char* v) : value_(std::string(v)) {}
DefaultsValue::DefaultsValue(std::string v) : value_(std::move(v)) {}
DefaultsValue::DefaultsValue(Data v) : value_(std::move(v)) {}
DefaultsValue::DefaultsValue(Array v) : value_(std::make_shared<Array>(std::move(v))) {}
DefaultsValue::DefaultsValue(Dictionary v) : value_(std::make_shared<Dictionary>(std::move(v))) {}

DefaultsValue::Type DefaultsValue::type() const {
  // The variant's alternatives are declared in the order of Type.
  return static_cast<Type>(value_.index());
}

std::optional<bool> DefaultsValue::asBool() const {
  if (const auto* v = std::get_if<bool>(&value_)) return *v;
  return std::nullopt;
}

std::optional<std::int64_t> DefaultsValue::asInteger() const {
  if (const auto* v = std::get_if<std::int64_t>(&value_)) return *v;
  if (const auto* v = std::get_if<double>(&value_)) {
    // Truncates toward zero; values no integer can hold give nothing.
    if (!std::isfinite(*v) || *v >= 9223372036854775808.0 || *v < -9223372036854775808.0) {
      return std::nullopt;
    }
    return static_cast<std::int64_t>(*v);
  }
  return std::nullopt;
}

std::optional<double> DefaultsValue::asDouble() const {
  if (const auto* v = std::get_if<double>(&value_)) return *v;
  if (const auto* v = std::get_if<std::int64_t>(&value_)) return static_cast<double>(*v);
  return std::nullopt;
}

const std::string* DefaultsValue::asString() const {
  return std::get_if<std::string>(&value_);
}
const Data* DefaultsValue::asData() const {
  return std::get_if<Data>(&value_);
}

const DefaultsValue::Array* DefaultsValue::asArray() const {
  if (const auto* v = std::get_if<std::shared_ptr<Array>>(&value_)) return v->get();
  return nullptr;
}

const DefaultsValue::Dictionary* DefaultsValue::asDictionary() const {
  if (const auto* v = std::get_if<std::shared_ptr<Dictionary>>(&value_)) return v->get();
  return nullptr;
}

bool DefaultsValue::operator==(const DefaultsValue& other) const {
  if (value_.index() != other.value_.index()) return false;
  if (const auto* a = asArray()) return *a == *other.asArray();
  if (const auto* d = asDictionary()) return *d == *other.asDictionary();
  return value_ == other.value_;
}

// ---------------------------------------------------------------------------
// The file format
//
// One JSON object of key -> value. Bools, integers, text, arrays and
// dictionaries are plain JSON; reals are always written with a fraction or
// exponent ("1.0"), so they read back as reals. What plain JSON cannot say
// is tagged with a one-key object:
//   {"$data": "<base64>"}            bytes
//   {"$real": "nan" | "inf" | "-inf"} reals JSON has no number for
//   {"$dict": {...}}                 a dictionary whose only key is one of
//                                    these tags, so it is not read as one

namespace {

constexpr const char* kDataTag = "$data";
constexpr const char* kRealTag = "$real";
constexpr const char* kDictTag = "$dict";

bool isTag(const std::string& key) {
  return key == kDataTag || key == kRealTag || key == kDictTag;
}

json::Json encode(const DefaultsValue& value) {
  using Type = DefaultsValue::Type;
  switch (value.type()) {
    case Type::boolean:
      return *value.asBool();
    case Type::integer:
      return *value.asInteger();
    case Type::real: {
      const double v = *value.asDouble();
      if (std::isnan(v)) return {{kRealTag, "nan"}};
      if (std::isinf(v)) return {{kRealTag, v > 0 ? "inf" : "-inf"}};
      return v;
    }
    case Type::string:
      return *value.asString();
    case Type::data:
      return {{kDataTag, json::base64Encode(*value.asData())}};
    case Type::array: {
      json::Json out = json::Json::array();
      for (const auto& item : *value.asArray()) out.push_back(encode(item));
      return out;
    }
    case Type::dictionary: {
      json::Json out = json::Json::object();
      const auto& dictionary = *value.asDictionary();
      for (const auto& [key, item] : dictionary) out[key] = encode(item);
      if (dictionary.size() == 1 && isTag(dictionary.begin()->first)) {
        return {{kDictTag, std::move(out)}};
      }
      return out;
    }
  }
  return nullptr;
}

// Throws quendix::Error for anything our writer does not produce and no
// setting can be (null, bad tags), so the caller sets the file aside.
DefaultsValue decode(const json::Json& value);

DefaultsValue::Dictionary decodeObject(const json::Json& object) {
  DefaultsValue::Dictionary out;
  for (const auto& [key, item] : object.items()) out.emplace(key, decode(item));
  return out;
}

DefaultsValue decode(const json::Json& value) {
  switch (value.type()) {
    case json::Json::value_t::boolean:
      return value.get<bool>();
    case json::Json::value_t::number_integer:
      return value.get<std::int64_t>();
    case json::Json::value_t::number_unsigned: {
      const auto v = value.get<std::uint64_t>();
      // Only a hand-edited file holds integers past int64; keep them as reals.
      if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return static_cast<double>(v);
      }
      return static_cast<std::int64_t>(v);
    }
    case json::Json::value_t::number_float:
      return value.get<double>();
    case json::Json::value_t::string:
      return value.get<std::string>();
    case json::Json::value_t::array: {
      DefaultsValue::Array out;
      for (const auto& item : value) out.push_back(decode(item));
      return out;
    }
    case json::Json::value_t::object: {
      if (value.size() == 1) {
        const auto first = value.begin();
        const std::string& key = first.key();
        const json::Json& item = first.value();
        if (key == kDataTag) {
          if (!item.is_string()) break;
          auto bytes = json::base64Decode(item.get_ref<const std::string&>());
          if (!bytes) break;
          return Data(std::move(*bytes));
        }
        if (key == kRealTag) {
          if (!item.is_string()) break;
          const auto& text = item.get_ref<const std::string&>();
          if (text == "nan") return std::numeric_limits<double>::quiet_NaN();
          if (text == "inf") return std::numeric_limits<double>::infinity();
          if (text == "-inf") return -std::numeric_limits<double>::infinity();
          break;
        }
        if (key == kDictTag) {
          if (!item.is_object()) break;
          return decodeObject(item);
        }
      }
      return decodeObject(value);
    }
    default:
      break;
  }
  throw Error("The settings file holds a value that is not a setting: " +
              json::dumpCompact(value).substr(0, 80));
}

}  // namespace

// ---------------------------------------------------------------------------
// UserDefaults

struct UserDefaults::State {
  std::optional<std::filesystem::path> file;  // nullopt: in memory only

  mutable std::mutex mutex;
  DefaultsValue::Dictionary registered;  // guarded by mutex
  DefaultsValue::Dictionary values;      // guarded by mutex
  bool canWrite = true;  // guarded by mutex; false if the old file could not be kept

  // Held across a file write (never together with reads), so writes happen
  // one at a time and each writes the store as it is when its turn comes:
  // the last write always holds the latest values.
  std::mutex writeMutex;

  void load();
  void persist();
};

namespace {

// Moves an unreadable settings file out of the way under a name that does
// not replace an earlier one. Returns false if it stays where it is.
bool setAside(const std::filesystem::path& file, const char* reason) {
  for (int attempt = 0; attempt < 1000; ++attempt) {
    std::filesystem::path target = file;
    target += attempt == 0 ? ".corrupt" : ".corrupt." + std::to_string(attempt);
    struct stat info {};
    if (::lstat(target.c_str(), &info) == 0) continue;
    if (std::rename(file.c_str(), target.c_str()) == 0) {
      std::fprintf(stderr,
                   "Settings file %s could not be read (%s); kept it as %s and started afresh.\n",
                   file.c_str(), reason, target.c_str());
      return true;
    }
    break;
  }
  return false;
}

}  // namespace

void UserDefaults::State::load() {
  struct stat info {};
  if (::stat(file->c_str(), &info) != 0 && errno == ENOENT) return;
  try {
    const json::Json root = json::parse(files::readFile(*file));
    if (!root.is_object()) throw Error("The settings file does not hold an object.");
    values = decodeObject(root);
  } catch (const std::exception& e) {
    values.clear();
    if (!setAside(*file, e.what())) {
      // Writing now would replace the user's only copy; run from memory.
      canWrite = false;
      std::fprintf(stderr,
                   "Settings file %s could not be read (%s) nor moved aside; changes will not be "
                   "saved this time. Check its permissions.\n",
                   file->c_str(), e.what());
    }
  }
}

void UserDefaults::State::persist() {
  if (!file) return;
  std::lock_guard writeLock(writeMutex);
  std::string text;
  {
    std::lock_guard lock(mutex);
    if (!canWrite) return;
    json::Json root = json::Json::object();
    for (const auto& [key, value] : values) root[key] = encode(value);
    text = json::dumpCompact(root);
  }
  const auto parent = file->parent_path();
  // Only folders we create get the private mode; an existing one is left as
  // the user set it.
  std::error_code ignored;
  if (!parent.empty() && !std::filesystem::exists(parent, ignored)) {
    files::createDirectories(parent, 0700);
  }
  files::atomicWrite(*file, text, 0600);
}

UserDefaults::UserDefaults(std::unique_ptr<State> state) : state_(std::move(state)) {}
UserDefaults::~UserDefaults() = default;

std::filesystem::path UserDefaults::programFile() {
  return files::appConfigDir() / "defaults.json";
}

std::unique_ptr<UserDefaults> UserDefaults::persistent(std::filesystem::path file) {
  auto state = std::make_unique<State>();
  state->file = std::move(file);
  state->load();
  return std::unique_ptr<UserDefaults>(new UserDefaults(std::move(state)));
}

std::unique_ptr<UserDefaults> UserDefaults::inMemory() {
  return std::unique_ptr<UserDefaults>(new UserDefaults(std::make_unique<State>()));
}

void UserDefaults::registerDefaults(const DefaultsValue::Dictionary& defaults) {
  std::lock_guard lock(state_->mutex);
  for (const auto& [key, value] : defaults) state_->registered.insert_or_assign(key, value);
}

std::optional<DefaultsValue> UserDefaults::object(const std::string& key) const {
  std::lock_guard lock(state_->mutex);
  if (auto it = state_->values.find(key); it != state_->values.end()) return it->second;
  if (auto it = state_->registered.find(key); it != state_->registered.end()) return it->second;
  return std::nullopt;
}

bool UserDefaults::boolForKey(const std::string& key) const {
  const auto value = object(key);
  if (!value) return false;
  if (auto v = value->asBool()) return *v;
  if (auto v = value->asDouble()) return *v != 0.0;
  return false;
}

std::int64_t UserDefaults::integerForKey(const std::string& key) const {
  const auto value = object(key);
  if (!value) return 0;
  if (auto v = value->asInteger()) return *v;
  if (auto v = value->asBool()) return *v ? 1 : 0;
  return 0;
}

double UserDefaults::doubleForKey(const std::string& key) const {
  const auto value = object(key);
  if (!value) return 0.0;
  if (auto v = value->asDouble()) return *v;
  if (auto v = value->asBool()) return *v ? 1.0 : 0.0;
  return 0.0;
}

std::optional<std::string> UserDefaults::stringForKey(const std::string& key) const {
  const auto value = object(key);
  if (const auto* v = value ? value->asString() : nullptr) return *v;
  return std::nullopt;
}

std::optional<Data> UserDefaults::dataForKey(const std::string& key) const {
  const auto value = object(key);
  if (const auto* v = value ? value->asData() : nullptr) return *v;
  return std::nullopt;
}

std::optional<DefaultsValue::Array> UserDefaults::arrayForKey(const std::string& key) const {
  const auto value = object(key);
  if (const auto* v = value ? value->asArray() : nullptr) return *v;
  return std::nullopt;
}

std::optional<DefaultsValue::Dictionary> UserDefaults::dictionaryForKey(
    const std::string& key) const {
  const auto value = object(key);
  if (const auto* v = value ? value->asDictionary() : nullptr) return *v;
  return std::nullopt;
}

void UserDefaults::persistReportingFailure() {
  try {
    state_->persist();
  } catch (const std::exception& e) {
    // A settings write must not take down whoever changed a setting; the
    // value stays in memory, the next change retries, and the failure is
    // announced rather than passed off as saved.
    std::fprintf(stderr, "Settings could not be saved: %s\n", e.what());
    saveFailed.emit(std::string(e.what()));
  }
}

void UserDefaults::set(const std::string& key, DefaultsValue value) {
  if (state_->file) {
    // Refuse what the file cannot hold (text that is not UTF-8) before
    // anything changes, rather than fail every later save.
    json::dumpCompact(json::Json{{key, encode(value)}});
  }
  {
    std::lock_guard lock(state_->mutex);
    state_->values.insert_or_assign(key, std::move(value));
  }
  persistReportingFailure();
  changed.emit(key);
}

void UserDefaults::removeObject(const std::string& key) {
  {
    std::lock_guard lock(state_->mutex);
    state_->values.erase(key);
  }
  persistReportingFailure();
  changed.emit(key);
}

}  // namespace quendix
