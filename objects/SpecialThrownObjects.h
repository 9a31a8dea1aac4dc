#pragma once
// Thrown objects the game makes on its own (a weapon's spent shells) or for a placed
// trigger (a scripted thrown object). Main thread only.

#include <cstdint>

class CThrownObject;
class TriggerObject;

// A thrown object of the type, initialised, colliding with the environment only and in
// the scene, or null when the type has no definition or no memory is left. With a
// trigger that has a child script, the object also gets a destructible wrapper
// (objects/BSGO_Destructable.h) with the trigger's damage multiplier and a script
// object of the trigger's class, told the level started. The caller places it and
// gives it its velocity; it removes itself when its life is over.
CThrownObject* CreateSpecialThrownObject(TriggerObject* trigger, uint32_t type);
// The object leaves the scene; its wrapper (if any) and script object go, and the
// object goes back to the static-object factory. Null is ignored.
void DeleteSpecialThrownObject(CThrownObject* object);
