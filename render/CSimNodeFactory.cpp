/*
 * Empty hooks: simulation nodes have nothing to register, reset or free.
 */
#include "render/CSimNodeFactory.h"

void CSimNodeFactory::RegisterAssets() {}
void CSimNodeFactory::Reset() {}
void CSimNodeFactory::Shutdown() {}
