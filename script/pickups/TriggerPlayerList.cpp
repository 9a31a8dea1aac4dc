/*
 * Holds avatar nodes rather than players and casts back on reading, so a player whose node is gone
 * still takes up a place and a count.
 */
#include "script/pickups/TriggerPlayerList.h"

#include "player/interfaces/IMultiplayerPlayer.h"

IMultiplayerPlayer* TriggerPlayerList::Get(int index) const {
  if (index < 0 || index >= m_count) return nullptr;
  return SceneNodeCast<IMultiplayerPlayer>(m_players[index].Get());
}

void TriggerPlayerList::Add(IMultiplayerPlayer* player) {
  if (player == nullptr || m_count >= kMaxPlayers) return;
  m_players[m_count++].Set(player->GetAvatarNode());
}

void TriggerPlayerList::Remove(IMultiplayerPlayer* player) {
  const SceneNode* node = player != nullptr ? player->GetAvatarNode() : nullptr;
  for (int i = 0; i < m_count; ++i) {
    if (m_players[i].Get() != node) continue;
    for (int next = i + 1; next < m_count; ++next) m_players[next - 1].Set(m_players[next].Get());
    // With A, B, C and B removed, C moves to slot 1 and slot 2 is emptied.
    m_players[--m_count].Set(nullptr);
    return;
  }
}
