// The library tier's folders stand beside one another.
#include "sound/Mixer.h"
