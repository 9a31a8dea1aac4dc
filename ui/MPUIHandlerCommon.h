#pragma once
// What the multiplayer handler's files share: the core settings block, the map
// rotation, the range checks of a player index, and the reply every query starts. Main thread.

#include <cstdint>

#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "script/match/MapCycle.h"
#include "ui/frontend/URLDecoder.h"
#include "ui/frontend/URLEncoder.h"

namespace mpui {

// Every query's reply holds 1024 bytes.
inline constexpr int32_t kReplyBytes = 1024;

inline SCoreGameSettings* Core() { return g_GameSettings.GetCoreSettings(); }

// The players in use, at most four.
inline int32_t PlayerCount() {
  const SCoreGameSettings* core = Core();
  if (core == nullptr) return 0;
  return core->mpPlayerCount < SCoreGameSettings::kLocalPlayers ? core->mpPlayerCount
                                                                : SCoreGameSettings::kLocalPlayers;
}

// The slot of a player in use; null for an index outside the list (the movie's texts
// are data, so an index is checked before it reaches the slots).
inline SMPPlayerSlot* PlayerSlot(int32_t player) {
  SCoreGameSettings* core = Core();
  if (core == nullptr || player < 0 || player >= PlayerCount()) return nullptr;
  return &core->mpPlayers[player];
}

// The program's map rotation; null before the first level set it up.
inline GameSettings::MapCycle* Rotation() { return Xml::MapCycleHandler::GetInstance()->m_pMapCycle; }

// An empty reply named `name`, for the caller to fill.
inline URLEncoder Reply(const char* name) {
  URLEncoder reply(kReplyBytes);
  reply.SetCommand(name);
  return reply;
}

// A reply with one integer.
inline URLEncoder ReplyValue(const char* name, int32_t value) {
  URLEncoder reply = Reply(name);
  reply.AppendValue(value);
  return reply;
}

}  // namespace mpui
