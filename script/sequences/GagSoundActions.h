#pragma once
// Sequence actions that play and stop sounds at their actor
// (script/sequences/CScriptedGag.h): a sound at the actor's position, a line spoken by
// the soldier the actor names (script/sequences/DialogueSpeaker.h), and the stop of a
// sound an earlier action of the same actor started under the same handle id. A sound
// is registered with the actor under its handle id while it plays; one started with
// the wait flag blocks the sequence until it ends. Speech raises the dialogue mix while
// it plays, a signal sound its own mix, and each sound's subtitle shows as it starts.
// Each action reads its record once, when the trigger table makes it. Main thread only.

#include <cstdint>

#include "audio/SoundEntry.h"
#include "core/ResourceManager.h"
#include "script/sequences/CScriptedGag.h"
#include "script/sequences/GagWorldActions.h"
#include "scriptobjects/FlexPropDatabase.h"

class TriggerObject;

namespace GagSoundActionField {
constexpr uint32_t kAlias = 0xE16C6B94;      // "alias": integer, the alias's CRC-32
constexpr uint32_t kWait = 0x15F9DACF;       // bool: the sequence waits for the end
constexpr uint32_t kHandle = GagWorldActionField::kHandle;  // text, its CRC-32 names the sound
constexpr uint32_t kSignal = 0x6CCC854D;     // bool: a signal sound, with its own mix
}  // namespace GagSoundActionField

// The alias value that plays nothing (the CRC-32 of "none").
inline constexpr uint32_t kGagNoSoundAlias = Vantor::ResourceManager::kIdOfNone;
// The mix a signal sound raises while it plays, and its slot.
inline constexpr uint32_t kGagSignalBus = 0xEC412304u;
inline constexpr int kGagSignalBusSlot = 5;
// The second sound a signal plays with it, unregistered.
inline constexpr uint32_t kGagSignalSecondAlias = 0x81E9A5BEu;

// The notify callback of the actions' sounds (data words: the registry entry, the
// actor, the mix): mixes and subtitle at the start; at the end the mixes drop and the
// entry leaves the actor (which resumes the sequence when it waited for the sound).
void GagSoundEventCallback(Vantor::SoundEntry* entry, Vantor::SoundCBEventCode code);

class ActionPlaySound : public CScriptedGagAction {
 public:
  static constexpr uint32_t kClassKey = 0x5EA78889;
  static CScriptedGagAction* Create(TriggerObject& record);
  ActionPlaySound(uint32_t alias, bool wait, uint32_t handle, bool signal)
      : m_alias(alias), m_wait(wait), m_handle(handle), m_signal(signal) {}
  void StartGagAction(IGagActor& actor, bool& carryOn) override;

 private:
  uint32_t m_alias;
  bool m_wait;
  uint32_t m_handle;
  bool m_signal;
};

// Asks the actor for a speaker of the team or tags and plays the line at him (nothing
// without one), registered and awaited as ActionPlaySound's sound.
class ActionPlayDialogue : public CScriptedGagAction {
 public:
  static constexpr uint32_t kClassKey = 0xA86D816E;
  static CScriptedGagAction* Create(TriggerObject& record);
  ActionPlayDialogue(uint32_t alias, bool wait, uint32_t handle, int32_t team, propertydata::FlexPropList filter,
                     bool lipSync, bool lookAtPlayer)
      : m_alias(alias), m_wait(wait), m_handle(handle), m_team(team), m_filter(filter), m_lipSync(lipSync),
        m_lookAtPlayer(lookAtPlayer) {}
  void StartGagAction(IGagActor& actor, bool& carryOn) override;

 private:
  uint32_t m_alias;
  bool m_wait;
  uint32_t m_handle;
  int32_t m_team;
  propertydata::FlexPropList m_filter;  // the record's list, which lives with the level
  bool m_lipSync;
  bool m_lookAtPlayer;
};

class ActionStopSound : public CScriptedGagAction {
 public:
  static constexpr uint32_t kClassKey = 0xBF44B447;
  static CScriptedGagAction* Create(TriggerObject& record);
  explicit ActionStopSound(uint32_t handle) : m_handle(handle) {}
  // The first sound registered under the handle id stops and leaves the registry.
  void StartGagAction(IGagActor& actor, bool& carryOn) override;

 private:
  uint32_t m_handle;
};
