#pragma once
// The multiplayer players standing in a pick-up trigger's volume, in the order they
// came: up to four, each forgotten when his node goes.

#include "scene/ISubject.h"
#include "scene/SceneNode.h"

class IMultiplayerPlayer;

class TriggerPlayerList {
 public:
  static constexpr int kMaxPlayers = 4;

  int Count() const { return m_count; }
  // The player at `index` in arrival order; null outside the list or once he is gone.
  IMultiplayerPlayer* Get(int index) const;
  // Appended last; nothing for null or a full list.
  void Add(IMultiplayerPlayer* player);
  // His first place is taken out and the later ones close up; nothing when he is not in.
  void Remove(IMultiplayerPlayer* player);

 private:
  int32_t m_count = 0;
  WeakPtr<SceneNode, 8> m_players[kMaxPlayers];
};
