#pragma once
// The HUD's timed message lines, one handler per view (and one more for the multiplayer
// global display's end-of-match camera): a ring of the last 50 lines, each shown for
// four seconds; the display's text widget (ui/hud/HudTextDisplay.h) shows the newest
// active ones. The handler also keeps the last message added through AddMessage and a
// count of those. Main thread.
//
// The handler also owns the team phrases of the d-pad communication menu
// (TextMessageHandlerComm.cpp): their texts as each side reads them and the sound
// aliases spoken with them.

#include <cstdint>

#include "core/GameTicks.h"
#include "render/CColor.h"

class IAvatarContext;

class TextMessageHandler {
 public:
  static constexpr int kMaxTextBytes = 128;  // a longer text is cut

  // Adds a line of `type` (the checkpoint restore uses 3); `id` names it. The ring
  // takes the line unless the text is null or a line of the same non-zero id is still
  // active.
  void AddMessage(int32_t type, const char* text, uint32_t id);

  // An anonymous line on the view of the avatar (its camera's HUD); nothing for a null
  // text or an avatar without a camera.
  static void AddPlayerMessage(IAvatarContext* avatar, int32_t type, const char* text);
  // An anonymous line on the view of every avatar of the scene but `excluded` (none
  // left out when null); nothing for a null text.
  static void AddAllPlayersMessage(int32_t type, const char* text, IAvatarContext* excluded);
  // The same for the avatars of one side (GetTeamEnum) only.
  static void AddTeamMessage(int team, int32_t type, const char* text, IAvatarContext* excluded);
  // An anonymous white line on the multiplayer global display; nothing without one.
  static void AddStaticCamMessage(const char* text);

  int GetNumAdded() const { return m_added; }
  int32_t GetLastType() const { return m_lastType; }
  const char* GetLastText() const { return m_lastText; }
  uint32_t GetLastId() const { return m_lastId; }

  // ---- the ring of lines ----
  static constexpr int kNumMessages = 50;
  static constexpr int kMessageTextBytes = 256;  // with the terminating zero
  // Every line stays four seconds, in frames of 1/59.94 s.
  static constexpr float kMessageLifetime = 4.0f * kTicksPerSecond;
  struct Message {
    char text[kMessageTextBytes] = {};
    bool active = false;
    float timeLeft = 0.0f;  // frames until the line goes inactive
    CColor colour{0, 0, 0, 255};
    uint32_t id = 0;  // 0: anonymous
  };
  // The colour of a message type: 4 a dark red, every other type white.
  static CColor GetTypeColour(int32_t type);
  // Writes an active line of four seconds over the ring's next entry (the oldest once
  // the ring is full) and moves the ring on, wrapping from 50 to 0. A text longer than
  // 255 bytes keeps its first 255. A null text adds nothing.
  void AppendMessage(const char* text, CColor colour, uint32_t id);
  // Ages the active lines by `frames`; a line whose time runs out goes inactive and
  // keeps its text and colour.
  void UpdateMessages(float frames);
  // True while an active line carries the id; never for id 0.
  bool IsMessageActive(uint32_t id) const;
  // The entry the next line overwrites; the newest line is the one before it.
  int GetNextMessage() const { return m_nextMessage; }
  // Entry `index` (0 to 49) of the ring.
  const Message& GetMessage(int index) const { return m_messages[index]; }

  // ---- team phrases (TextMessageHandlerComm.cpp) ----
  // The phrases: 0 to 14 for the sender's team, 15 to 21 chat for everyone.
  enum class MHMessageID : int32_t {
    TakingFire = 0, FollowMe, CoverMe, NeedBackup, ImOnDefense, ImOnOffense, Affirmative, No,
    EnemySpotted, TargetInSight, Sniper, FireInTheHole, TakeCover, AreaClear, OnMyWay,
    HelloAll, GoodGame, NiceShot, Cheer, Sorry, Thanks, LeavingGame
  };
  static constexpr int kNumCommMessages = 22;
  static constexpr int kFirstChatMessage = 15;
  // The buffer GetCommAudioAliasByID writes.
  static constexpr int kCommAliasBytes = 64;
  // The phrase as a player of `receiverTeam` reads it when a player of `senderTeam`
  // sends it (teams 1 Allied, 2 Axis; receiver 0 reads every phrase); null for an
  // unknown id, or for a team phrase of the other team.
  static const char* GetCommTextByID(MHMessageID id, int senderTeam, int receiverTeam);
  // The sound alias of the phrase in the sender's voice ("MP_<nation>_<class>_<word>")
  // for a listener of `listenerTeam`, into `buffer` (kCommAliasBytes); false, with the
  // empty text, when that listener may not hear it.
  static bool GetCommAudioAliasByID(char* buffer, MHMessageID id, IAvatarContext* sender, int listenerTeam);
  // Plays the phrase once for the console, in the alias the first multiplayer player
  // of the scene may hear; nothing when none may.
  static void PlayCommAudioByID(MHMessageID id, IAvatarContext* sender);

 private:
  int m_added = 0;
  int32_t m_lastType = 0;
  char m_lastText[kMaxTextBytes] = {};
  uint32_t m_lastId = 0;
  Message m_messages[kNumMessages];
  int m_nextMessage = 0;
};
