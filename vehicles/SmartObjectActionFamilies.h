#pragma once
// The families of statement actions the keyword table is built from, one file each:
// the object's own (vehicles/SmartObjectAction.cpp), its place in the scene
// (vehicles/SmartObjectNodeActions.cpp), its effects
// (vehicles/SmartObjectEffectActions.cpp) and the player it carries
// (vehicles/SmartObjectPlayerActions.cpp).

#include <span>

#include "vehicles/SmartObjectAction.h"

namespace SmartObject {

std::span<const Action> OwnActions();
std::span<const Action> NodeActions();
std::span<const Action> EffectActions();
std::span<const Action> PlayerActions();

}  // namespace SmartObject
