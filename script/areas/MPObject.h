#pragma once
// A multiplayer placeholder: a placed script object ("MPObject") that exists only in
// the map variations that list it. In them it joins the scene at its root; elsewhere
// nothing is made. Its optional destructible model names a world object built at the
// placed object as the placeholder is made: a destructible prop of the static-object
// type the model's base name names. No checkpoint state. Main thread only.

#include <cstdint>

#include "core/ClassAllocation.h"
#include "core/NameCrc.h"
#include "game/LeanStateMachine.h"
#include "scene/SceneNode.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/LSMContextBase.h"

class TriggerObject;

class MPObject : public LSMContextBase<LeanStateMachine>, public SceneNode {
  CORE_CLASS_ALLOCATION(0)

 public:
  static constexpr uint32_t kClassId = NameCrc("MPObject");
  // The optional model (a file name; its base name is the model) of a destructible
  // world object at a placed multiplayer object.
  static constexpr uint32_t kDestructibleModelField = 0x021AA0F3;

  static const State s_state_Inactive;
  static const State s_state_Active;

  // Start-up: registers the class.
  static void InitClass();
  // The class's create and destroy callback: nothing is made for a placed object
  // outside the current map variation. Answers true.
  static bool MPObjectConstructor(BSObject* object, uint32_t classKey, BSObjectCallbackMsg message, void* data);
  static MPObject* Of(BSObject* object);
  // The destructible prop of the model a placed multiplayer object names, made at the
  // trigger's placement (the type is the CRC-32 of the model's base name); null when it
  // names none, or, with the creation's message, when the type cannot be made.
  static SceneNode* CreateDestructibleModel(TriggerObject* trigger);

  explicit MPObject(BSObject* object);
  ~MPObject() override;
  MPObject(const MPObject&) = delete;
  MPObject& operator=(const MPObject&) = delete;

  // The placeholder belongs to its script object: the scene does not destroy it.
  void Destroy() override {}

 private:
  static const Transition s_inactiveTransitions[];
};
