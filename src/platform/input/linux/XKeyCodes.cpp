#include "platform/input/linux/XKeyCodes.h"

#include <array>
#include <utility>

#include "platform/input/InputEvent.h"

namespace quendix::x11input {

namespace {

// X key code (evdev) to table key code.
constexpr std::pair<std::uint8_t, std::uint16_t> kKeys[] = {
    {9, 53},                                                              // Escape
    {10, 18},  {11, 19},  {12, 20},  {13, 21},  {14, 23},  {15, 22},      // 1..6
    {16, 26},  {17, 28},  {18, 25},  {19, 29},  {20, 27},  {21, 24},      // 7..0 - =
    {22, 51},  {23, 48},                                                  // BackSpace Tab
    {24, 12},  {25, 13},  {26, 14},  {27, 15},  {28, 17},  {29, 16},      // q w e r t y
    {30, 32},  {31, 34},  {32, 31},  {33, 35},  {34, 33},  {35, 30},      // u i o p [ ]
    {36, 36},                                                             // Return
    {38, 0},   {39, 1},   {40, 2},   {41, 3},   {42, 5},   {43, 4},       // a s d f g h
    {44, 38},  {45, 40},  {46, 37},  {47, 41},  {48, 39},  {49, 50},      // j k l ; ' `
    {51, 42},                                                             // backslash
    {52, 6},   {53, 7},   {54, 8},   {55, 9},   {56, 11},  {57, 45},      // z x c v b n
    {58, 46},  {59, 43},  {60, 47},  {61, 44},                            // m , . /
    {63, 67},  {65, 49},                                                  // KP_Multiply Space
    {67, 122}, {68, 120}, {69, 99},  {70, 118}, {71, 96},                 // F1..F5
    {72, 97},  {73, 98},  {74, 100}, {75, 101}, {76, 109},                // F6..F10
    {77, 71},                                                             // Num_Lock: Clear
    {79, 89},  {80, 91},  {81, 92},  {82, 78},                            // KP 7 8 9 -
    {83, 86},  {84, 87},  {85, 88},  {86, 69},                            // KP 4 5 6 +
    {87, 83},  {88, 84},  {89, 85},  {90, 82},  {91, 65},                 // KP 1 2 3 0 .
    {94, 10},                                                             // ISO <>
    {95, 103}, {96, 111},                                                 // F11 F12
    {104, 76}, {106, 75},                                                 // KP_Enter KP_Divide
    {110, 115}, {111, 126}, {112, 116}, {113, 123}, {114, 124},           // Home Up PgUp L R
    {115, 119}, {116, 125}, {117, 121}, {118, 114}, {119, 117},           // End Down PgDn Ins Del
    {121, 127}, {122, 129}, {123, 128},                                   // Mute Vol- Vol+
    {125, 81},                                                            // KP_Equal
    {135, 110}, {146, 72},  {169, 144},                                   // Menu Help Eject
    {191, 105}, {192, 107}, {193, 113}, {194, 106},                       // F13..F16
    {195, 64},  {196, 79},  {197, 80},  {198, 90},                        // F17..F20
    {232, 131}, {233, 130},                                               // brightness - +
};

constexpr std::pair<std::uint8_t, std::uint32_t> kModifiers[] = {
    {50, input_modifier::shift},   {62, input_modifier::shift},     // Shift L R
    {37, input_modifier::control}, {105, input_modifier::control},  // Control L R
    {64, input_modifier::option},  {108, input_modifier::option},   // Alt L R
    {133, input_modifier::command}, {134, input_modifier::command}, // Super L R
};

// Caps_Lock, ISO_Level3_Shift, and the level and group shifts of the evdev
// keymap's upper range.
constexpr std::uint8_t kLockKeys[] = {66, 92, 203, 204, 205, 206, 207};

}  // namespace

std::optional<std::uint16_t> tableKeyCode(std::uint8_t xKeyCode) {
  for (const auto& [x, table] : kKeys) {
    if (x == xKeyCode) return table;
  }
  return std::nullopt;
}

std::uint32_t modifierBit(std::uint8_t xKeyCode) {
  for (const auto& [x, bit] : kModifiers) {
    if (x == xKeyCode) return bit;
  }
  return 0;
}

bool isModifierKey(std::uint8_t xKeyCode) {
  if (modifierBit(xKeyCode) != 0) return true;
  for (std::uint8_t lock : kLockKeys) {
    if (lock == xKeyCode) return true;
  }
  return false;
}

}  // namespace quendix::x11input
