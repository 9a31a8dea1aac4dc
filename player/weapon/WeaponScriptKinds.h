#pragma once
// The scripts the first-person weapon models run, by the class of their weapon: the
// weapon scripts list them (player/scripts/WeaponScriptList.cpp), in the order a model
// binding its weapon tries them, with the start-up that registers their script
// classes. A model whose weapon class no script runs has none. Main thread.

#include <cstdint>
#include <span>

class BSObject;
class PlayerWeaponObject;

struct WeaponScriptKind {
  // Whether the script runs weapons of the class.
  bool (*runs)(uint32_t weaponClass);
  // The script class the model's script object is made of.
  const char* className;
  // A multiplayer game's models of the class have no script.
  bool singlePlayerOnly;
  // The script object made for the model learns its owners: the model, and the arms
  // of the player holding it.
  void (*setOwners)(BSObject* script, PlayerWeaponObject& model);
};

struct WeaponScriptList {
  std::span<const WeaponScriptKind> kinds;
  // Registers every script class of the list (start-up; again is harmless).
  void (*initClasses)();
};

extern const WeaponScriptList g_weaponScripts;
