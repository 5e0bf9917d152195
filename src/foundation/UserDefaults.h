#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "foundation/Signal.h"

namespace quendix {

using Data = std::vector<std::uint8_t>;

// One stored setting: bool, integer, double, text, data, array or
// dictionary (arrays and dictionaries nest).
class DefaultsValue {
 public:
  using Array = std::vector<DefaultsValue>;
  using Dictionary = std::map<std::string, DefaultsValue>;
  enum class Type { boolean, integer, real, string, data, array, dictionary };

  DefaultsValue(bool v);
  DefaultsValue(int v);
  DefaultsValue(std::int64_t v);
  DefaultsValue(double v);
  DefaultsValue(const char* v);
  DefaultsValue(std::string v);
  DefaultsValue(Data v);
  DefaultsValue(Array v);
  DefaultsValue(Dictionary v);

  Type type() const;
  // Typed reads; nullopt when the stored type differs. Integer and real
  // convert into each other, as settings written by hand expect.
  std::optional<bool> asBool() const;
  std::optional<std::int64_t> asInteger() const;
  std::optional<double> asDouble() const;
  const std::string* asString() const;
  const Data* asData() const;
  const Array* asArray() const;
  const Dictionary* asDictionary() const;

  bool operator==(const DefaultsValue& other) const;

 private:
  std::variant<bool, std::int64_t, double, std::string, Data, std::shared_ptr<Array>,
               std::shared_ptr<Dictionary>>
      value_;
};

// Typed settings with registered defaults.
//
// A stored value wins over a registered default; `removeObject` brings the
// default back. `changed` is emitted with the key after every set or
// remove, on the calling thread. A persistent instance writes the whole
// store to its JSON file atomically after each change (temporary file,
// fsync, rename), so an interrupted write leaves the previous file readable;
// a file that cannot be read is set aside (renamed with ".corrupt", or
// ".corrupt.N" when that name is taken) and the store starts empty. If it
// cannot be set aside, the instance runs from memory and never overwrites it.
// When the file cannot be written, `set` and `removeObject` keep the change
// in memory, still emit `changed`, and emit `saveFailed` with the reason;
// the next change retries. `set` throws quendix::Error, before changing
// anything, for text that is not valid UTF-8 in a persistent instance. Writes happen on the
// calling thread. Thread-safe.
//
// The file is one JSON object of key -> value: bools, integers, text,
// arrays and dictionaries as plain JSON, reals always with a fraction or
// exponent ("1.0"); bytes are {"$data":"<base64>"}, NaN and infinities
// {"$real":"nan"|"inf"|"-inf"}, and a dictionary whose only key is one of
// these tags is wrapped as {"$dict":{...}}, so every value reads back as
// the type it was stored with.
class UserDefaults {
 public:
  // Where the program keeps its settings (the program opens them with
  // `persistent`): $XDG_CONFIG_HOME/com.quendix.recorder/defaults.json.
  static std::filesystem::path programFile();
  static std::unique_ptr<UserDefaults> persistent(std::filesystem::path file);
  static std::unique_ptr<UserDefaults> inMemory();
  ~UserDefaults();

  void registerDefaults(const DefaultsValue::Dictionary& defaults);

  std::optional<DefaultsValue> object(const std::string& key) const;
  // Typed reads fall back to false / 0 / 0.0 / nullopt like the platform's.
  bool boolForKey(const std::string& key) const;
  std::int64_t integerForKey(const std::string& key) const;
  double doubleForKey(const std::string& key) const;
  std::optional<std::string> stringForKey(const std::string& key) const;
  std::optional<Data> dataForKey(const std::string& key) const;
  std::optional<DefaultsValue::Array> arrayForKey(const std::string& key) const;
  std::optional<DefaultsValue::Dictionary> dictionaryForKey(const std::string& key) const;

  void set(const std::string& key, DefaultsValue value);
  void removeObject(const std::string& key);

  Signal<const std::string&> changed;
  // Emitted with a readable reason when a change could not be written.
  Signal<const std::string&> saveFailed;

 private:
  struct State;
  void persistReportingFailure();
  explicit UserDefaults(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace quendix
