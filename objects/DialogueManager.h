#pragma once
// The one door of the AI soldiers' voice calls (objects/AIVoiceCalls.h), whoever
// raises them: the encounter director, the weapon controller and the tactics (as a
// queued voice-call action, ai/agent/CAIDAction.h), the soldier object when it is hit or
// dies, and the player's squad commands. Each request passes a per-call frequency
// gate that the level's tuning record sets, is refused while the speaker's side has
// its voice calls switched off, and becomes a voice-call event record for the game
// audio. Main thread only.
//
// A call is written on the voice print channel (off unless turned on) and played by the
// audio's voice-call event, which gates it (audio/NPCVocalMan.h); every call handed to
// the audio is kept as the last voiced record. The manager keeps no per-soldier state.

#include <cstdint>

#include "objects/AIVoiceCalls.h"

class IAgentBody;
class SoldierAI;
class CAIDAction;

namespace AI {

class DialogueManager {
 public:
  using ECall = VoiceCall::ECall;
  static constexpr ECall kPain = VoiceCall::kPain;
  static constexpr ECall kDeath = VoiceCall::kDeath;
  static constexpr ECall kKillByAxis = VoiceCall::kKillByAxis;
  static constexpr ECall kKillByAllied = VoiceCall::kKillByAllied;

  // The voice-call event record handed to the audio's AI-vocals sound event: six
  // 32-bit words.
  struct VoiceCallRecord {
    int32_t header = kRecordHeader;
    int32_t call = 0;
    int32_t voiceIndex = 0;
    int32_t azimuth = 0;   // the speaker seen from the player, 65536 to a turn (low 16 bits)
    int32_t distance = 0;  // whole metres from the player
    int32_t reserved = 0;
  };
  static constexpr int32_t kRecordHeader = 8;

  // One entry of the frequency table: voice one request in `period` (0: never), and
  // the requests counted.
  struct Tuning {
    int32_t period = 1;
    int32_t counter = 0;
  };

  // Marks the manager as set up; the per-level calls do nothing (the manager has no
  // per-level state).
  static void InitClass();
  static void Init() {}
  static void Reset() {}
  static void Shutdown() {}
  static void Update(float) {}

  // Asks the speaker to say the call. 1 when the frequency gate swallowed the request
  // (it counts as handled); -1 when the speaker's side has its calls switched off, the
  // speaker is missing or has no voice the audio knows (said on the system channel);
  // otherwise the audio's result: a positive id when the call started. Callers treat
  // a result above 0 as spoken.
  static int32_t PlayAID(int32_t call, const IAgentBody* speaker);

  // Queues the call to be said when the last queued action of the agent starts: a
  // voice-call action linked at the end of that action's chain, which the queue then
  // owns. Null (nothing made) without an agent, for kNone or a call outside the table,
  // or when the agent's queue is empty. Defined with the action (ai/agent/CAIDAction.cpp).
  static CAIDAction* CreateAIDAction(SoldierAI* agent, int32_t call);

  // Sends the record as the speaker's voice call (written on the voice channel) and
  // hands it to the audio, which may leave it silent (a gate, a speaking soldier, no
  // alias, lines heard lately, sound off). The result is the game's own: the number of
  // calls voiced so far (positive), whatever the audio made of it.
  static int32_t VoiceCallEvent(const VoiceCallRecord& record, const IAgentBody* speaker);

  // The frequency table: program-wide, set to voice every request at program start,
  // overwritten by each level's tuning record and never reset by a level.
  static Tuning& GetTuning(int32_t call);
  // Back to the program-start table (every call voiced, counters 0).
  static void InitTunableParameters();

  // The last record voiced and its speaker (null before the first), and the lines
  // voiced since start-up.
  static const VoiceCallRecord& GetLastVoiced();
  static const IAgentBody* GetLastVoicedSpeaker();
  static int GetNumVoiced();
  // The requests asked of a soldier since start-up, gated or refused ones too: the
  // last call (-1 before the first), its speaker and their count.
  static int32_t GetLastCall();
  static const IAgentBody* GetLastSpeaker();
  static int GetNumCalls();

 private:
  // Whether the gate lets this request of the call through (it counts it).
  static bool PassesFrequencyGate(int32_t call);
};

}  // namespace AI
