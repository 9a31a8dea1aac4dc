#include "ui/hud/HudSteps.h"

namespace kestrel::hud {

constinit Steps g_steps;

}  // namespace kestrel::hud
