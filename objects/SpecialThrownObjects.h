#pragma once
// Thrown objects the game makes on its own (a weapon's spent shells). Main thread
// only.

#include <cstdint>

class CThrownObject;

// A thrown object of the type, initialised and in the scene, or null when the type
// has no definition or no memory is left. The caller places it and gives it its
// velocity; it removes itself when its life is over.
CThrownObject* CreateSpecialThrownObject(uint32_t type);
