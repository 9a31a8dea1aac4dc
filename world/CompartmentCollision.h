#pragma once
// The fixed rigid body of a compartment, built from its loaded collision file (the
// bytes, their count and the file's name for messages). The body carries `owner` as
// its owning scene node. Returns the body, or 0 when the file is refused (with a
// message naming it).

#include <cstdint>

#include "platform/physics/Physics.h"

class SceneNode;

kestrel::physics::ObjectId BuildCompartmentCollisionBody(SceneNode* owner, void* bytes, uint32_t size,
                                                         const char* name);
