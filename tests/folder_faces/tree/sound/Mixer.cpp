// The libraries beside gfxlib/ read only core/ and platform/.
#include "core/Heap.h"
#include "platform/ax/Voice.h"
#include "sound/Mixer.h"
#include "game/Settings.h"
