#pragma once

#include <optional>
#include <string>
#include <vector>

#include "shell/StatusMenuModel.h"

namespace quendix {

// The application's own menu as data: the product menu, Edit, Window and
// Help, with their keys. This desktop has no global menu bar, so the
// program's windows take the keys of the items that need the program
// (About, Settings, Quit, Help); the Edit keys come from the toolkit's
// editors and the Window keys from the standard windows. Pure.
enum class MainMenuAction {
  about,
  settings,
  terminate,
  undo,
  redo,
  cut,
  copy,
  paste,
  selectAll,
  miniaturize,
  close,
  help,
};

struct MainMenuItem {
  bool isSeparator = false;
  std::string title;
  MainMenuAction action = MainMenuAction::about;
  std::optional<MenuKeyEquivalent> keyEquivalent;
  // The program handles it (else the focused window or editor does).
  bool targetsProgram = false;

  bool operator==(const MainMenuItem&) const = default;
};

struct MainMenuSection {
  std::string title;
  std::vector<MainMenuItem> items;
};

// One top-level window of the program, as the main menu's keys see it.
struct ProgramWindow {
  bool isVisible = false;
  bool isMiniaturized = false;
  bool hasTitleBar = false;
  bool isPanel = false;
};

// The ordinary windows (setup, sign-in, settings, tour, update status) take
// the main menu's keys: shown or minimised, with a title bar, not a panel.
bool isOrdinaryWindow(const ProgramWindow& window);

// "Quendix", "Edit", "Window" and "Help", in that order. The first title is
// the product name and is not translated.
std::vector<MainMenuSection> mainMenuDescription();

// The program-handled item whose key this is, if any. `key` is the typed
// character in lower case ("q", ",", "?") and `modifiers` a
// MenuKeyEquivalent set. Shift is ignored for "?", which needs it on most
// layouts.
std::optional<MainMenuAction> mainMenuProgramAction(const std::string& key, unsigned modifiers);

}  // namespace quendix
