#pragma once

// The panes of the settings window, one file each named beside its model;
// the window rebuilds a pane whenever its section is chosen.
#include "settings/widgets/AccountPaneView.h"
#include "settings/widgets/AdvancedPaneView.h"
#include "settings/widgets/GeneralPaneView.h"
#include "settings/widgets/RecordingPaneView.h"
#include "settings/widgets/ShortcutsPaneView.h"
#include "settings/widgets/UpdatesPaneView.h"
