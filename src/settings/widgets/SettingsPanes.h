#pragma once

// The panes of the settings window, one file each beside its model's name.
#include "settings/widgets/AccountPaneView.h"
#include "settings/widgets/AdvancedPaneView.h"
#include "settings/widgets/GeneralPaneView.h"
#include "settings/widgets/RecordingPaneView.h"
#include "settings/widgets/ShortcutsPaneView.h"
#include "settings/widgets/UpdatesPaneView.h"
