#pragma once
// Items left in the world for the player to pick up: what a fallen soldier drops.
// Main thread only.

#include <cstdint>

class BSObject;
class CMatrix;
class CStaticObject;
class CVector3;

// A dump object of the static-object type at the matrix, added to the scene, or null
// when the type has no definition or the pool is full. The amount and the powerup
// type say what picking it up gives; a velocity, when given, is the speed it leaves
// with (units per second). The flags and the value are the callers' own.
CStaticObject* CreateDumpObject(const CMatrix& matrix, uint32_t type, bool flag1, bool flag2, BSObject* script,
                                int32_t amount, int32_t powerupType, bool flag3, const CVector3* velocity, bool flag4,
                                int32_t value);
