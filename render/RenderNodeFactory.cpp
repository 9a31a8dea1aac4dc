#include "render/RenderNodeFactory.h"

void RenderNodeFactory::Init() {}
void RenderNodeFactory::Reset() {}
void RenderNodeFactory::Shutdown() {}
