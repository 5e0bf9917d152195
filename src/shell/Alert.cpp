#include "shell/Alert.h"

#include "foundation/DispatchQueue.h"

namespace quendix {

int Alert::show(const std::string& title, const std::string& message, AlertStyle style,
                std::vector<AlertButton> buttons, bool showsHelp,
                const std::optional<std::string>& helpAnchor) {
  int response = kAlertStoppedResponse;
  performOn(DispatchQueue::main(), [&] {
    presenter_.activate();
    if (buttons.empty()) buttons.push_back({"OK", nullptr});
    AlertRequest request;
    request.title = title;
    request.message = message;
    request.style = style;
    request.showsHelp = showsHelp;
    request.helpAnchor = helpAnchor;
    for (const auto& button : buttons) request.buttons.push_back(button.title);
    response = presenter_.runModal(request);
    const int index = response - kAlertFirstButtonResponse;
    if (index >= 0 && index < static_cast<int>(buttons.size()) && buttons[index].action)
      buttons[index].action();
  });
  return response;
}

}  // namespace quendix
