#include "platform/hotkeys/linux/KeySymbols.h"

#include <utility>

namespace quendix::x11hotkeys {

namespace {

constexpr std::pair<std::uint16_t, std::uint32_t> kKeysyms[] = {
    {0, 'a'},      {11, 'b'},     {8, 'c'},      {2, 'd'},
    {14, 'e'},     {3, 'f'},      {5, 'g'},      {4, 'h'},
    {34, 'i'},     {38, 'j'},     {40, 'k'},     {37, 'l'},
    {46, 'm'},     {45, 'n'},     {31, 'o'},     {35, 'p'},
    {12, 'q'},     {15, 'r'},     {1, 's'},      {17, 't'},
    {32, 'u'},     {9, 'v'},      {13, 'w'},     {7, 'x'},
    {16, 'y'},     {6, 'z'},      {29, '0'},     {18, '1'},
    {19, '2'},     {20, '3'},     {21, '4'},     {23, '5'},
    {22, '6'},     {26, '7'},     {28, '8'},     {25, '9'},
    {27, '-'},     {24, '='},     {33, '['},     {30, ']'},
    {42, '\\'},    {41, ';'},     {39, '\''},    {50, '`'},
    {43, ','},     {47, '.'},     {44, '/'},     {49, ' '},
    {36, 0xff0d},   // Return
    {48, 0xff09},   // Tab
    {51, 0xff08},   // BackSpace: the key labelled Delete above Return
    {117, 0xffff},  // Delete (forward)
    {53, 0xff1b},   // Escape
    {115, 0xff50}, {119, 0xff57}, {116, 0xff55}, {121, 0xff56},
    {114, 0xff63},                                               // Home End PgUp PgDn Insert
    {123, 0xff51}, {124, 0xff53}, {125, 0xff54}, {126, 0xff52},  // Left Right Down Up
    {122, 0xffbe}, {120, 0xffbf}, {99, 0xffc0},  {118, 0xffc1},
    {96, 0xffc2},  {97, 0xffc3},  {98, 0xffc4},  {100, 0xffc5},
    {101, 0xffc6}, {109, 0xffc7}, {103, 0xffc8}, {111, 0xffc9},  // F1..F12
};

}  // namespace

std::optional<std::uint32_t> keysymForKeyCode(std::uint16_t keyCode) {
  for (const auto& [code, keysym] : kKeysyms) {
    if (code == keyCode) return keysym;
  }
  return std::nullopt;
}

}  // namespace quendix::x11hotkeys
