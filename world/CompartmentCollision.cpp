#include "world/CompartmentCollision.h"

#include "core/Print.h"

// This build reads no collision file: every compartment is without a body.
kestrel::physics::ObjectId BuildCompartmentCollisionBody(SceneNode*, void*, uint32_t, const char* name) {
  PRINT_string(PRINT_CHANNEL_ALERT, "CCompartment: %s: collision files are not read; the compartment has no body\n",
              name != nullptr ? name : "collision file");
  return 0;
}
