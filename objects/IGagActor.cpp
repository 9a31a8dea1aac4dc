/*
 * Keeps a scripted sequence moving and tracks the effects it started. StartGag stores the sequence
 * and its index, then hands over to the installed steps; NextAction resumes it, and is called here
 * when an awaited message arrives or an awaited sound's entry is destroyed. Each effect has an
 * entry in a doubly linked list that the actor owns, and an entry whose effect dies comes back
 * through DestroyRegInstance, which resumes the sequence or checks for completion. The runGag and
 * nextGagAction steps are called without a null test, so they must be installed before a sequence
 * starts.
 */
#include "objects/IGagActor.h"

#include <vector>

#include "audio/SoundEntry.h"
#include "audio/SoundMan.h"
#include "core/CRC32.h"
#include "effects/IParticleSystem.h"
#include "game/IEvent.h"
#include "objects/CStaticObject.h"
#include "objects/ObjectSteps.h"
#include "objects/StaticObjectFactory.h"
#include "render/CAnimLight.h"
#include "render/CAnimLightManager.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/TriggerObject.h"

// ---- Registry entries -------------------------------------------------------------------

RegistryInstance::RegistryInstance(Kind kind, uint32_t handleId, IGagActor& actor)
    : m_kind(kind), m_handleId(handleId), m_actor(&actor) {}

RegistryInstance::~RegistryInstance() {
  Observe(nullptr);
  // A sound still playing keeps its mixes to the end, but no longer names this entry
  // or its actor.
  if (m_kind == kSound && m_soundHandle != 0) {
    // One handle can yield several sound entries, so both callback slots are cleared on each of
    // them.
    std::vector<Vantor::SoundEntry*> entries;
    Vantor::SoundMan::Instance()->GetSoundEntries(m_soundHandle, entries);
    for (Vantor::SoundEntry* entry : entries) {
      entry->SetCallbackData(0, 0);
      entry->SetCallbackData(1, 0);
    }
  }
}

void RegistryInstance::SetParticleSystem(IParticleSystem& particle) {
  m_particle = &particle;
  Observe(&particle);
}

void RegistryInstance::SetAnimLight(CAnimLight& light) {
  m_light = &light;
  Observe(&light);
}

void RegistryInstance::SetStaticObject(CStaticObject& object) {
  m_object = &object;
  Observe(&object);
}

void RegistryInstance::Forget() {
  Observe(nullptr);
  m_particle = nullptr;
  m_light = nullptr;
  m_object = nullptr;
}

void RegistryInstance::HandleEvent(ISubject* subject, ESubjectEvent event) {
  // The event is tested as a bit mask, and a subject other than the one observed now is ignored.
  if ((event & SUBJECT_EVENT_DESTROYED) == 0 || subject != GetObservedSubject()) return;
  Forget();
  // The base DestroyRegInstance deletes this entry, so no member may be touched after the call.
  m_actor->DestroyRegInstance(*this);
}

// ---- Message waiter ---------------------------------------------------------------------

MessageWaiter::MessageWaiter(const FlexPropList* groups, IGagActor& actor, uint32_t messageId)
    : m_groups(groups), m_actor(&actor), m_messageId(messageId) {
  EventReceivers::Add(*this);
}

MessageWaiter::~MessageWaiter() { EventReceivers::Remove(*this); }

bool MessageWaiter::HandleEventOrMessage(IEvent& event) {
  if (event.GetUID() != m_messageId) return false;
  // This deletes the waiter itself when it is the actor's current one, so only a constant is
  // returned afterwards.
  m_actor->MessageWasReceived(this);
  return true;
}

int MessageWaiter::GetNumBroadcastGroups() const {
  return m_groups != nullptr ? static_cast<int>(m_groups->GetCount()) : 0;
}

uint32_t MessageWaiter::GetBroadcastGroup(int index) const {
  return m_groups != nullptr && index >= 0 ? m_groups->Get(static_cast<uint32_t>(index)) : 0;
}

// ---- The actor --------------------------------------------------------------------------

IGagActor::~IGagActor() {
  delete m_messageWaiter;
  m_messageWaiter = nullptr;
  while (m_registryHead != nullptr) RemoveRegistered(*m_registryHead);
}

void IGagActor::EndGag() {
  m_pCurrentGag = nullptr;
  // IsComplete looks for -1; a new actor starts at 0 and so does not count as complete.
  m_actionIndex = -1;
  m_awaitedSound = 0;
}

bool IGagActor::IsComplete() const { return m_awaitedSound == 0 && m_registryCount == 0 && m_actionIndex == -1; }

void IGagActor::StartGag(const char* name, int index) {
  StartGag(static_cast<int>(ZQ::CRC32::CalcString(name != nullptr ? name : "")), index);
}

void IGagActor::StartGag(int id, int index) {
  const auto findGag = kestrel::objects::g_steps.findGag;
  CScriptedGag* gag = findGag != nullptr ? findGag(static_cast<uint32_t>(id)) : nullptr;
  if (gag != nullptr) StartGag(*gag, index);
}

void IGagActor::StartGag(CScriptedGag& gag, int index) {
  // The state is set before runGag because the index is not passed to it and has to be found on
  // the actor. Entries and a message waiter left by an earlier sequence are kept.
  m_pCurrentGag = &gag;
  m_awaitedSound = 0;
  m_actionIndex = index;
  kestrel::objects::g_steps.runGag(gag, *this);
}

void IGagActor::NextAction() {
  if (m_pCurrentGag != nullptr) kestrel::objects::g_steps.nextGagAction(*m_pCurrentGag, *this, m_actionIndex);
}

void IGagActor::OnNextAction(IEvent*) { NextAction(); }

void IGagActor::OnScriptedGagStart(IEvent* event) {
  if (event == nullptr) return;
  const BSScriptEvent* script = event->AsBSScriptEvent();
  // The payload's type is not checked: the event must carry a CScriptedGag.
  auto* gag = static_cast<CScriptedGag*>(script != nullptr ? script->GetPayload() : nullptr);
  if (gag != nullptr) StartGag(*gag, 0);
}

void IGagActor::SetMessageWaiter(MessageWaiter* waiter) {
  // Setting the current waiter again must not delete it. The actor owns the waiter, which has to
  // come from new.
  if (m_messageWaiter == waiter) return;
  delete m_messageWaiter;
  m_messageWaiter = waiter;
}

void IGagActor::MessageWasReceived(const MessageWaiter* waiter) {
  if (waiter != m_messageWaiter) return;
  // The old waiter goes before the sequence resumes: the next action may install a waiter of its
  // own, which a later clear would delete.
  SetMessageWaiter(nullptr);
  NextAction();
}

RegistryInstance* IGagActor::AddEntry(RegistryInstance::Kind kind, uint32_t id) {
  auto* entry = new RegistryInstance(kind, id, *this);
  if (entry == nullptr) return nullptr;
  // Entries are appended at the tail, so FindRegistered returns the oldest when several share a
  // kind and id.
  entry->m_previous = m_registryTail;
  if (m_registryTail != nullptr) m_registryTail->m_next = entry;
  else m_registryHead = entry;
  m_registryTail = entry;
  ++m_registryCount;
  return entry;
}

void IGagActor::RemoveRegistered(RegistryInstance& entry) {
  if (entry.m_previous != nullptr) entry.m_previous->m_next = entry.m_next;
  else m_registryHead = entry.m_next;
  if (entry.m_next != nullptr) entry.m_next->m_previous = entry.m_previous;
  else m_registryTail = entry.m_previous;
  --m_registryCount;
  delete &entry;
}

void IGagActor::RegisterParticle(uint32_t id, IParticleSystem& particle) {
  if (RegistryInstance* entry = AddEntry(RegistryInstance::kParticleSystem, id)) entry->SetParticleSystem(particle);
}

void IGagActor::RegisterAnimLight(uint32_t id, CAnimLight& light) {
  if (RegistryInstance* entry = AddEntry(RegistryInstance::kAnimLight, id)) entry->SetAnimLight(light);
}

void IGagActor::RegisterStaticObject(uint32_t id, CStaticObject& object) {
  if (RegistryInstance* entry = AddEntry(RegistryInstance::kStaticObject, id)) entry->SetStaticObject(object);
}

// The entry counts at once, so IsComplete stays false while the sound is pending. A search for
// kSound misses it until SetKind changes its kind.
RegistryInstance* IGagActor::PreRegisterSound(uint32_t id) { return AddEntry(RegistryInstance::kSoundNotStarted, id); }

RegistryInstance* IGagActor::FindRegistered(RegistryInstance::Kind kind, uint32_t id) const {
  for (RegistryInstance* entry = m_registryHead; entry != nullptr; entry = entry->m_next) {
    if (entry->GetKind() == kind && entry->GetHandleId() == id) return entry;
  }
  return nullptr;
}

void IGagActor::DestroyRegInstance(RegistryInstance& entry) {
  // Decided before RemoveRegistered frees the entry. The test against 0 keeps a sound entry
  // without a handle from matching when nothing is awaited.
  const bool resumes = entry.GetKind() == RegistryInstance::kSound && m_awaitedSound != 0 &&
                       entry.GetSoundHandle() == m_awaitedSound;
  // Cleared before NextAction, since the next action may await another sound. With two lights left
  // and the index at -1, removing the first leaves a count of 1 and nothing runs; removing the
  // second leaves 0 and GagComplete runs.
  if (resumes) m_awaitedSound = 0;
  RemoveRegistered(entry);
  if (resumes) {
    NextAction();
  } else if (IsComplete()) {
    GagComplete();
  }
}

// Each entry is unlinked before its effect ends, so that the effect's own observers
// (the entry among them) find it gone.
void IGagActor::KillAllRegistered() {
  // The head is read afresh each round, so the loop holds even if ending one effect removes other
  // entries.
  while (RegistryInstance* entry = m_registryHead) {
    // The pointers are copied out because RemoveRegistered deletes the entry. The getters check
    // the kind, so at most one is set; a sound entry gives three nulls and is merely removed.
    IParticleSystem* particle = entry->GetParticleSystem();
    CAnimLight* light = entry->GetAnimLight();
    CStaticObject* object = entry->GetStaticObject();
    RemoveRegistered(*entry);
    if (particle != nullptr) particle->DeActivate();
    if (light != nullptr) CAnimLightManager::GetSingleton().DestroyAnimLight(*light);
    if (object != nullptr) StaticObjectFactory::DeallocateStaticObject(object);
  }
}
