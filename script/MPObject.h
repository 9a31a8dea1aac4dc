#pragma once
// A multiplayer placeholder: a placed script object ("MPObject") that exists only in
// the map variations that list it. In them it joins the scene at its root; elsewhere
// nothing is made. Its optional destructible model names a world object to build at
// the placed object; destructible world objects are not made by this program, so a
// named model is refused with a message and the placeholder plays on without it. No
// checkpoint state. Main thread only.

#include <cstdint>

#include "core/ClassAllocation.h"
#include "core/NameCrc.h"
#include "game/LeanStateMachine.h"
#include "scene/SceneNode.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/LSMContextBase.h"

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
  // The destructible model a placed multiplayer object names: refused with a message
  // naming the object and the model (no destructible world objects are made). False
  // when it names none.
  static bool RefuseDestructibleModel(const char* objectName, const FlexProp& property);

  explicit MPObject(BSObject* object);
  ~MPObject() override;
  MPObject(const MPObject&) = delete;
  MPObject& operator=(const MPObject&) = delete;

  // The placeholder belongs to its script object: the scene does not destroy it.
  void Destroy() override {}

 private:
  static const Transition s_inactiveTransitions[];
};
