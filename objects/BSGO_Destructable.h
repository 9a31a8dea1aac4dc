#pragma once
// The wrapper of a destructible prop or a scripted thrown object made at run time for
// a placed trigger: it ties the object to the trigger that made it, carries the damage
// multiplier the trigger gives and the object's script object. The wrappers come from
// one fixed pool of 50, emptied at every level start; a full pool makes nothing. A
// wrapper follows its object: when the scene destroys the object, however that comes,
// the wrapper destroys the script object and its slot is free again. Main thread only.

#include <cstdint>

#include "scene/ISubject.h"
#include "scriptobjects/PlacedTriggerFields.h"

class BSObject;
class CStaticObject;
class TriggerObject;

class BSGO_Destructable : public IBasicObserver {
 public:
  static constexpr int kPoolSize = 50;
  // The trigger's field with the object's damage multiplier (an integer), 1.0 without it.
  static constexpr uint32_t kDamageMultiplierField = PlacedTriggerField::kMaxHealth;

  // Level start, restart and end: every wrapper free (the scene gives the objects back).
  static void ResetPool();
  static int GetNumInUse();
  // A free wrapper for the trigger, its multiplier read; null when all 50 are in use.
  static BSGO_Destructable* Take(TriggerObject* trigger);
  // The wrapper of the object, or null.
  static BSGO_Destructable* Of(const CStaticObject* object);

  // Follows the object (null: none).
  void SetObject(CStaticObject* object);
  CStaticObject* GetObject() const;
  TriggerObject* GetTrigger() const { return m_trigger; }
  float GetDamageMultiplier() const { return m_damageMultiplier; }
  BSObject* GetScriptObject() const { return m_scriptObject; }
  // The script object made for the trigger's child script, when it has one: handed to
  // the object and told the level started (event 1) when it has state machines.
  void MakeScriptObject(CStaticObject& object);
  // The owner is done: the object leaves the scene and, when the trigger made it as a
  // destructible prop, goes back to the static-object factory; the script object is
  // destroyed and the slot freed.
  void Destroy();
  // The slot freed and the script object destroyed; the object is not touched.
  void Release();

  void HandleEvent(ISubject* subject, ESubjectEvent event) override;

 private:
  bool InUse() const { return m_inUse; }

  TriggerObject* m_trigger = nullptr;
  CStaticObject* m_object = nullptr;
  BSObject* m_scriptObject = nullptr;
  float m_damageMultiplier = 1.0f;
  bool m_inUse = false;
};

// A destructible prop of the static-object type at the trigger's placement, with its
// collision and wrapper, in the scene; null (with a message) when the type has no
// definition, the wrapper pool is full or no memory is left.
BSGO_Destructable* CreateDestructable(TriggerObject* trigger, uint32_t type);
