#include "foundation/Json.h"

#include <array>
#include <cstdio>
#include <limits>
#include <string>
#include <type_traits>

#include "foundation/Error.h"

namespace quendix::json {

std::string dumpCompact(const Json& value) {
  try {
    // nlohmann::json keeps object keys in a std::map, whose std::string
    // order is byte order; ensure_ascii=false keeps UTF-8 as it is.
    return value.dump(-1, ' ', false, Json::error_handler_t::strict);
  } catch (const Json::type_error& e) {
    throw Error("The value cannot be written as JSON: " + std::string(e.what()),
                "Text values must be valid UTF-8; store raw bytes as data instead.");
  }
}

namespace {

struct TooDeep {};

}  // namespace

Json parse(std::string_view text) {
  try {
    // The parser itself keeps its own stack; the callback sees the number of
    // containers around each one it opens, before anything is built below it.
    const Json::parser_callback_t limitDepth = [](int depth, Json::parse_event_t event, Json&) {
      if ((event == Json::parse_event_t::object_start ||
           event == Json::parse_event_t::array_start) &&
          depth >= kMaxNestingDepth) {
        throw TooDeep{};
      }
      return true;
    };
    return Json::parse(text.begin(), text.end(), limitDepth);
  } catch (const TooDeep&) {
    throw Error("The text is not valid JSON: it nests more than " +
                    std::to_string(kMaxNestingDepth) + " levels deep.",
                "Check that the file or answer is complete and not hand-edited into an invalid "
                "form.");
  } catch (const Json::parse_error& e) {
    throw Error("The text is not valid JSON: " + std::string(e.what()),
                "Check that the file or answer is complete and not hand-edited into an invalid "
                "form.");
  }
}

namespace {

using std::chrono::days;
using std::chrono::floor;
using std::chrono::seconds;
using std::chrono::sys_days;
using std::chrono::system_clock;

// Reads exactly `count` digits at `pos`; false if any is missing.
bool readDigits(std::string_view text, std::size_t& pos, int count, int& out) {
  if (pos + count > text.size()) return false;
  int value = 0;
  for (int i = 0; i < count; ++i) {
    const char c = text[pos + i];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  pos += count;
  out = value;
  return true;
}

bool expect(std::string_view text, std::size_t& pos, char c) {
  if (pos >= text.size() || text[pos] != c) return false;
  ++pos;
  return true;
}

}  // namespace

std::string formatISO8601(system_clock::time_point time) {
  const auto whole = floor<seconds>(time);
  const auto day = floor<days>(whole);
  const std::chrono::year_month_day ymd{day};
  const std::chrono::hh_mm_ss hms{whole - day};
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02dZ",
                static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                static_cast<unsigned>(ymd.day()), static_cast<int>(hms.hours().count()),
                static_cast<int>(hms.minutes().count()), static_cast<int>(hms.seconds().count()));
  return buffer;
}

std::optional<system_clock::time_point> parseISO8601(std::string_view text) {
  std::size_t pos = 0;
  int year, month, day, hour, minute, second;
  if (!readDigits(text, pos, 4, year) || !expect(text, pos, '-') ||
      !readDigits(text, pos, 2, month) || !expect(text, pos, '-') ||
      !readDigits(text, pos, 2, day) || !expect(text, pos, 'T') ||
      !readDigits(text, pos, 2, hour) || !expect(text, pos, ':') ||
      !readDigits(text, pos, 2, minute) || !expect(text, pos, ':') ||
      !readDigits(text, pos, 2, second)) {
    return std::nullopt;
  }
  const std::chrono::year_month_day ymd{std::chrono::year{year},
                                        std::chrono::month{static_cast<unsigned>(month)},
                                        std::chrono::day{static_cast<unsigned>(day)}};
  if (!ymd.ok() || hour > 23 || minute > 59 || second > 59) return std::nullopt;

  std::chrono::nanoseconds fraction{0};
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    const std::size_t start = pos;
    std::int64_t nanos = 0;
    int used = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      if (used < 9) {
        nanos = nanos * 10 + (text[pos] - '0');
        ++used;
      }
      ++pos;
    }
    if (pos == start) return std::nullopt;
    for (; used < 9; ++used) nanos *= 10;
    fraction = std::chrono::nanoseconds{nanos};
  }

  std::chrono::minutes offset{0};
  if (pos < text.size() && text[pos] == 'Z') {
    ++pos;
  } else if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    const bool negative = text[pos] == '-';
    ++pos;
    int offsetHours, offsetMinutes;
    if (!readDigits(text, pos, 2, offsetHours) || !expect(text, pos, ':') ||
        !readDigits(text, pos, 2, offsetMinutes) || offsetHours > 23 || offsetMinutes > 59) {
      return std::nullopt;
    }
    offset = std::chrono::minutes{offsetHours * 60 + offsetMinutes};
    if (negative) offset = -offset;
  } else {
    return std::nullopt;
  }
  if (pos != text.size()) return std::nullopt;

  // Seconds of years 0000-9999 fit 64 bits with room to spare; nanoseconds
  // do not, and a date the clock cannot hold must be refused, not wrapped.
  const auto local =
      sys_days{ymd} + std::chrono::hours{hour} + std::chrono::minutes{minute} + seconds{second};
  using Ticks = system_clock::duration;
  static_assert(std::is_same_v<Ticks::period, std::nano>);
  const __int128 ticks =
      static_cast<__int128>((local - offset).time_since_epoch().count()) * 1'000'000'000 +
      fraction.count();
  if (ticks < std::numeric_limits<Ticks::rep>::min() ||
      ticks > std::numeric_limits<Ticks::rep>::max()) {
    return std::nullopt;
  }
  return system_clock::time_point{Ticks{static_cast<Ticks::rep>(ticks)}};
}

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string encode(const std::uint8_t* bytes, std::size_t size) {
  std::string out;
  out.reserve((size + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= size; i += 3) {
    const std::uint32_t n = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += kAlphabet[n & 63];
  }
  if (const std::size_t rest = size - i; rest > 0) {
    std::uint32_t n = bytes[i] << 16;
    if (rest == 2) n |= bytes[i + 1] << 8;
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += rest == 2 ? kAlphabet[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

constexpr std::array<std::int8_t, 256> makeDecodeTable() {
  std::array<std::int8_t, 256> table{};
  for (auto& entry : table) entry = -1;
  for (int i = 0; i < 64; ++i)
    table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  return table;
}

constexpr auto kDecode = makeDecodeTable();

}  // namespace

std::string base64Encode(const std::vector<std::uint8_t>& bytes) {
  return encode(bytes.data(), bytes.size());
}

std::string base64Encode(std::string_view bytes) {
  return encode(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    int padding = 0;
    if (last && text[i + 3] == '=') padding = text[i + 2] == '=' ? 2 : 1;
    std::uint32_t n = 0;
    for (int j = 0; j < 4; ++j) {
      const char c = text[i + j];
      int v = 0;
      if (j >= 4 - padding) {
        if (c != '=') return std::nullopt;
      } else {
        v = kDecode[static_cast<unsigned char>(c)];
        if (v < 0) return std::nullopt;
      }
      n = (n << 6) | static_cast<std::uint32_t>(v);
    }
    // Bits below the last byte must be zero: each byte string has one encoding.
    if ((padding == 1 && (n & 0xFF) != 0) || (padding == 2 && (n & 0xFFFF) != 0)) {
      return std::nullopt;
    }
    out.push_back(static_cast<std::uint8_t>(n >> 16));
    if (padding < 2) out.push_back(static_cast<std::uint8_t>(n >> 8));
    if (padding < 1) out.push_back(static_cast<std::uint8_t>(n));
  }
  return out;
}

}  // namespace quendix::json
