#pragma once
// The level's relay (class "Dispatcher"): once active, every message of its listen
// list makes it send all the messages of its dispatch list to its dispatch groups, so
// one message fans out into many. Its two states are built from its record when it is
// made, since their transitions are the listened-for ids: "Inactive" hears the arming
// event, the level-start event (which arms a start-enabled dispatcher) and "Activate";
// "Active" hears each listened-for id and never leaves. Not checkpointed: a restart
// builds it again from its record. Main thread only.

#include <cstdint>

#include "game/LeanStateMachine.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/LSMContextBase.h"

class Dispatcher : public LSMContextBase<DynamicLeanStateMachine> {
 public:
  static constexpr uint32_t kClassId = NameCrc("Dispatcher");
  // The states' places in the machine's array.
  static constexpr uint32_t kInactive = 0;
  static constexpr uint32_t kActive = 1;

  // Start-up: registers the script class.
  static void InitClass();
  // The class's callback: creates the dispatcher of a script object (message 0) or
  // destroys it (message 1). False when the dispatcher or its states cannot be made.
  static bool DispatcherLifeManager(BSObject* object, uint32_t classKey, BSObjectCallbackMsg message, void* data);
  static Dispatcher* Of(BSObject* object);

  explicit Dispatcher(BSObject* object);
  ~Dispatcher() override;

  // Whether both states and their transitions were made.
  bool IsBuilt() const { return m_built; }

 private:
  bool Build();
  void Dispatch();

  static Dispatcher& Self(IContext& context) { return static_cast<Dispatcher&>(context); }
  static void Action_Initialize(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_Dispatch(IContext& context, const IEvent& event, const Transition& transition);

  bool m_built = false;
};
