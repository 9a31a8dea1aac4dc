#include "audio/ImpactSound.h"

void PlayBackgroundImpactSound(CBullet*, int) {}
