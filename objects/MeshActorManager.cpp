#include "objects/MeshActorManager.h"

namespace MeshActor {

void Manager::InitClass() {}
void Manager::PostInit() {}
void Manager::Reset() {}

}  // namespace MeshActor
