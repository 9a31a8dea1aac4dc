#include "audio/CSavedSoundData.h"

void CSavedSoundData::InitClass() {}
