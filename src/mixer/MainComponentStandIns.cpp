// Operations of the mixer's areas that are not built yet (menus, commands, zoom,
// devices, recorder, pads, Channel Sum stacks and the scene dialogs). Each has the
// least body that keeps the mixer correct: construction, the toolbar and the hooks
// call them already, and each area replaces its own here as it is built.

#include "mixer/MainComponent.h"

namespace ondrel
{


// Scene dialogs and imports.

// Documents.
void MainComponent::importFromOndrel() {}

} // namespace ondrel
