#pragma once
// Render bins whose hooks belong to a room above the renderer (the first-person
// weapon's bins belong to the player): the room installs its hooks when its class comes
// up, and the scene's draw sets every installed hook on each view's draw context once
// it has cleared the context's commands. Main thread.

#include "render/CDrawContext.h"

namespace kestrel::render {

// Installs (or replaces) the hooks of the bin; a bin outside the draw context's bins
// is ignored.
void InstallBinCallbacks(ERenderBins bin, const CDrawContext::BinCallbacks& callbacks);
// Sets the installed hooks on the draw context.
void SetInstalledBinCallbacks(CDrawContext& drawContext);

}  // namespace kestrel::render
