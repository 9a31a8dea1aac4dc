#pragma once
// The mix-in of every object that runs scripted sequences (script/sequences/CScriptedGag.h,
// reached through objects/ObjectSteps.h): sequence triggers, effects packages and mesh
// actors. An actor runs one sequence at a time, from an action index, one action after
// another until an action blocks; it resumes when something calls NextAction (a timer,
// a message, a sound's end). It keeps a registry of the effects its actions started
// (particle systems, animated lights, sounds, thrown objects), each under the action's
// handle id, so that a later action can find one and stop it, all can be killed at
// once, and the sequence counts as complete only once they are gone. Main thread only.

#include <cstdint>

#include "core/ClassAllocation.h"
#include "game/EventReceivers.h"
#include "scene/ISubject.h"

class BSObject;
class CAnimLight;
class CMatrix;
class CScriptedGag;
class CStaticObject;
class CVector3;
namespace propertydata {
class FlexPropList;
}  // namespace propertydata
class IEvent;
class IGagActor;
class IParticleSystem;
class SceneNode;
namespace MeshActor {
class Instance;
}

// One effect an actor's sequence started. It observes the effect, so that the effect's
// destruction elsewhere removes the entry.
class RegistryInstance : public IBasicObserver {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  enum Kind : uint8_t {
    kSoundNotStarted = 0,
    kParticleSystem = 1,
    kAnimLight = 2,
    kSound = 3,
    kStaticObject = 4,
  };

  RegistryInstance(Kind kind, uint32_t handleId, IGagActor& actor);
  // Stops observing its effect.
  ~RegistryInstance() override;

  // An observed effect being destroyed (event 8): the entry forgets it and asks its
  // actor to remove it. Other events are ignored.
  void HandleEvent(ISubject* subject, ESubjectEvent event) override;

  Kind GetKind() const { return m_kind; }
  void SetKind(Kind kind) { m_kind = kind; }
  uint32_t GetHandleId() const { return m_handleId; }
  IGagActor& GetActor() const { return *m_actor; }
  // The effect by kind; null for another kind or once the effect has gone.
  IParticleSystem* GetParticleSystem() const { return m_kind == kParticleSystem ? m_particle : nullptr; }
  CAnimLight* GetAnimLight() const { return m_kind == kAnimLight ? m_light : nullptr; }
  CStaticObject* GetStaticObject() const { return m_kind == kStaticObject ? m_object : nullptr; }
  uint32_t GetSoundHandle() const { return m_soundHandle; }
  void SetSoundHandle(uint32_t handle) { m_soundHandle = handle; }

  void SetParticleSystem(IParticleSystem& particle);
  void SetAnimLight(CAnimLight& light);
  void SetStaticObject(CStaticObject& object);

  RegistryInstance* GetNext() const { return m_next; }

 private:
  friend class IGagActor;
  void Forget();

  Kind m_kind;
  uint32_t m_handleId;
  IGagActor* m_actor;
  IParticleSystem* m_particle = nullptr;
  CAnimLight* m_light = nullptr;
  CStaticObject* m_object = nullptr;
  uint32_t m_soundHandle = 0;
  RegistryInstance* m_previous = nullptr;
  RegistryInstance* m_next = nullptr;
};

// Waits, for an actor, for one message sent to the broadcast groups of a list (group 0
// when the list is empty or absent): when it arrives the actor's sequence resumes.
class MessageWaiter : public IEventReceiver {
 public:
  // Joins the event receivers.
  MessageWaiter(const propertydata::FlexPropList* groups, IGagActor& actor, uint32_t messageId);
  // Leaves the event receivers.
  ~MessageWaiter() override;

  bool HandleEventOrMessage(IEvent& event) override;
  int GetNumBroadcastGroups() const override;
  uint32_t GetBroadcastGroup(int index) const override;
  uint32_t GetMessageId() const { return m_messageId; }

 private:
  const propertydata::FlexPropList* m_groups;
  IGagActor* m_actor;
  uint32_t m_messageId;
};

class IGagActor {
 public:
  IGagActor() = default;
  IGagActor(const IGagActor&) = delete;
  IGagActor& operator=(const IGagActor&) = delete;
  // Destroys the message waiter and frees every registry entry; the effects stay.
  virtual ~IGagActor();

  // Removes the entry. When it is the sound the sequence waits for, the sequence
  // resumes; otherwise, once the actor is complete, GagComplete runs.
  virtual void DestroyRegInstance(RegistryInstance& entry);
  // Starts the sequence the event's data points to, at index 0.
  virtual void OnScriptedGagStart(IEvent* event);
  virtual void OnNextAction(IEvent* event);
  // By name (the CRC-32 of the name) and by id. A sequence the level does not hold
  // starts nothing and leaves the actor as it was.
  virtual void StartGag(const char* name, int index);
  virtual void StartGag(CScriptedGag& gag, int index);
  virtual void StartGag(int id, int index);
  virtual void StopGag() = 0;
  virtual void GagComplete() {}
  // Resumes the current sequence at the next index; nothing without one.
  virtual void NextAction();
  virtual IEventReceiver* GetEventReceiver() = 0;
  virtual MeshActor::Instance* GetMeshActor() { return nullptr; }
  virtual SceneNode* GetSceneNode() { return nullptr; }
  virtual BSObject* GetBSObject() const { return nullptr; }
  virtual void GetPosition(CVector3& position) = 0;
  virtual void GetMatrix(CMatrix& matrix) = 0;
  // Resumes the sequence after the delay, in frames of 1/59.94 s.
  virtual void NextActionDelayed(float delay) = 0;

  void SetCurrentGag(CScriptedGag& gag, int index) {
    m_pCurrentGag = &gag;
    m_actionIndex = index;
  }
  // No current sequence, index -1, no awaited sound; the registry and the message
  // waiter stay.
  void EndGag();
  // Nothing awaited, nothing registered, and the sequence has run past its end.
  bool IsComplete() const;

  CScriptedGag* GetCurrentGag() const { return m_pCurrentGag; }
  int& GetActionIndex() { return m_actionIndex; }
  int GetActionIndex() const { return m_actionIndex; }
  uint32_t GetAwaitedSound() const { return m_awaitedSound; }
  void SetAwaitedSound(uint32_t handle) { m_awaitedSound = handle; }
  MessageWaiter* GetMessageWaiter() const { return m_messageWaiter; }
  // Replaces the message waiter (the previous one is destroyed); null: none.
  void SetMessageWaiter(MessageWaiter* waiter);
  // The waiter heard its message: it goes and the sequence resumes.
  void MessageWasReceived(const MessageWaiter* waiter);

  // Registry: an entry observing the effect under the handle id; nothing when no
  // entry can be had.
  void RegisterParticle(uint32_t id, IParticleSystem& particle);
  void RegisterAnimLight(uint32_t id, CAnimLight& light);
  void RegisterStaticObject(uint32_t id, CStaticObject& object);
  // An entry made before its sound starts (the sound fills it in), or null.
  RegistryInstance* PreRegisterSound(uint32_t id);
  // Removes every entry and ends its effect: particle systems deactivated, lights
  // destroyed, thrown objects returned to their pool. Neither resumes nor completes
  // the sequence.
  void KillAllRegistered();
  // The first entry of the kind under the handle id, from the first; null when none.
  RegistryInstance* FindRegistered(RegistryInstance::Kind kind, uint32_t id) const;
  // Unlinks and frees the entry (its effect is not touched).
  void RemoveRegistered(RegistryInstance& entry);
  RegistryInstance* GetFirstRegistered() const { return m_registryHead; }
  int GetNumRegistered() const { return m_registryCount; }

 protected:
  CScriptedGag* m_pCurrentGag = nullptr;
  int m_actionIndex = 0;

 private:
  RegistryInstance* AddEntry(RegistryInstance::Kind kind, uint32_t id);

  uint32_t m_awaitedSound = 0;
  MessageWaiter* m_messageWaiter = nullptr;
  RegistryInstance* m_registryHead = nullptr;
  RegistryInstance* m_registryTail = nullptr;
  int m_registryCount = 0;
};
