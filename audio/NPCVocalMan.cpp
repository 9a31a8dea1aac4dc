#include "audio/NPCVocalMan.h"

void NPCVocalMan::Update(float) {}
