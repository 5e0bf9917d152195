#pragma once

#include "shell/AppStateModel.h"

namespace quendix::app {

// The activity as the settings see it: the account pane and the tour each
// have an enum of their own with the same names.
template <typename To>
To settingsActivity(const AppStateModel::Activity& activity) {
  using Kind = AppStateModel::Activity::Kind;
  switch (activity.kind) {
    case Kind::countdown:
      return To::countdown;
    case Kind::uploading:
      return To::uploading;
    case Kind::idle:
      return To::idle;
    case Kind::recording:
      return To::recording;
    case Kind::paused:
      return To::paused;
    case Kind::saving:
      return To::saving;
  }
  return To::idle;
}

}  // namespace quendix::app
