/*
 * Forwards weapon definition look-ups to an installed function, and defines how a definition
 * starts out and is torn down.
 */
#include "objects/PlayerWeaponDefinition.h"

#include "render/CStaticMesh.h"

namespace ResourceManager {

namespace {

using Lookup = PlayerWeaponDefStruct* (*)(uint32_t nameId);
// Constant-initialised, so a look-up made during static start-up finds null and answers null.
constinit Lookup g_lookup = nullptr;

}  // namespace

WeaponProperties PlayerWeaponDefStruct::DefaultProperties() {
  WeaponProperties properties;
  properties.playerFlag6ADEAAB8 = true;
  properties.playerFloat15179203 = 7.0f;
  return properties;
}

PlayerWeaponDefStruct::~PlayerWeaponDefStruct() {
  // The skinned mesh draws the model: the reference goes first.
  skinnedMesh = nullptr;
  // Either model may be null, which delete accepts.
  delete skinnedModel;
  delete staticMesh;
}

PlayerWeaponDefStruct* FindPlayerWeaponDefinition(uint32_t nameId) {
  return g_lookup != nullptr ? g_lookup(nameId) : nullptr;
}

void InstallPlayerWeaponDefinitionLookup(PlayerWeaponDefStruct* (*lookup)(uint32_t nameId)) { g_lookup = lookup; }

}  // namespace ResourceManager
