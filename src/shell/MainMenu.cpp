#include "shell/MainMenu.h"

namespace quendix {

namespace {

// The menus' Command key is Control on this desktop.
constexpr unsigned kCommand = MenuKeyEquivalent::control;

MainMenuItem item(std::string title, MainMenuAction action, std::optional<std::string> key,
                  unsigned modifiers = kCommand, bool targetsProgram = false) {
  MainMenuItem i;
  i.title = std::move(title);
  i.action = action;
  if (key) i.keyEquivalent = MenuKeyEquivalent{*key, modifiers};
  i.targetsProgram = targetsProgram;
  return i;
}

MainMenuItem separator() {
  MainMenuItem i;
  i.isSeparator = true;
  return i;
}

}  // namespace

std::vector<MainMenuSection> mainMenuDescription() {
  using A = MainMenuAction;
  return {
      {"Quendix",
       {item("About Quendix", A::about, std::nullopt, 0, true), separator(),
        item("Settings…", A::settings, ",", kCommand, true), separator(),
        // Quit goes to the application, which asks the quit decision.
        item("Quit Quendix", A::terminate, "q", kCommand, true)}},
      {"Edit",
       {item("Undo", A::undo, "z"), item("Redo", A::redo, "z", kCommand | MenuKeyEquivalent::shift),
        separator(), item("Cut", A::cut, "x"), item("Copy", A::copy, "c"),
        item("Paste", A::paste, "v"), item("Select All", A::selectAll, "a")}},
      {"Window", {item("Minimize", A::miniaturize, "m"), item("Close", A::close, "w")}},
      {"Help", {item("Quendix Help", A::help, "?", kCommand, true)}},
  };
}

std::optional<MainMenuAction> mainMenuProgramAction(const std::string& key, unsigned modifiers) {
  for (const auto& section : mainMenuDescription()) {
    for (const auto& i : section.items) {
      if (!i.targetsProgram || !i.keyEquivalent || i.keyEquivalent->key != key) continue;
      const unsigned wanted = i.keyEquivalent->modifiers;
      const unsigned got = key == "?" ? modifiers & ~MenuKeyEquivalent::shift : modifiers;
      if (got == wanted) return i.action;
    }
  }
  return std::nullopt;
}

bool isOrdinaryWindow(const ProgramWindow& window) {
  if (!window.isVisible && !window.isMiniaturized) return false;
  return window.hasTitleBar && !window.isPanel;
}

}  // namespace quendix
