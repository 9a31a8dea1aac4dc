#include "render/SharedTextures.h"

namespace {
constinit SharedTextures s_sharedTextures;
}

SharedTextures* SharedTextures::GetSingleton() { return &s_sharedTextures; }

void SharedTextures::UnregisterTextures() {}
