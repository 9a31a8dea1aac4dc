#pragma once
// A placed script object of class "ExplosionObject" that sets off a damaging blast at
// its placed position each time it hears the generic activate message: scripted
// destruction and artillery impacts. Every activate message makes one more blast;
// nothing limits the count. Its one state goes into checkpoints. Main thread only.

#include <cstdint>

#include "core/NameCrc.h"
#include "game/ICheckpointable.h"
#include "game/LeanStateMachine.h"
#include "objects/CExplosion.h"
#include "scriptobjects/LSMContextBase.h"

class ExplosionObject : public LSMContextBase<LeanStateMachine>, public ICheckpointable {
 public:
  static constexpr uint32_t kClassId = NameCrc("ExplosionObject");
  static constexpr uint32_t kRestoreHandlerId = kClassId;

  static const State s_state_Active;

  // Start-up: registers the class and its restore handler.
  static void InitClass();
  static void Creator(BSObject* object, bool create);
  static ExplosionObject* Of(BSObject* object);

  explicit ExplosionObject(BSObject* object);
  ~ExplosionObject() override;

  // Event 96 reads the checkpoint before the state machine hears it.
  bool HandleEventOrMessage(IEvent& event) override;
  void SaveState() override;
  void RestoreState(const Command& command) override;

  // The last blast set off (type 0 until the first).
  const CExplosion& GetExplosion() const { return m_explosion; }

 private:
  static void Action_OnActivate(IContext& context, const IEvent&, const Transition&);
  static const Transition s_activeTransitions[];
  static ICheckpointable* FindByTriggerIndex(int32_t index);
  void ReadCheckpoint();

  CExplosion m_explosion;
};
