// Written a second time: the same name and value, and the same hash under another name.
constexpr uint32_t kRestoreEvent = 96;
constexpr uint32_t kHandGrip = 0x4C83C769u;
// Allowed: a mask, a small count, the physics kit of a player file (ALLOW_PLAYER_PHYSICS).
constexpr uint32_t kMask = 0x7FFFFFFF;
constexpr uint32_t kCount = 96;
#include "platform/physics/Physics.h"
