#pragma once
// The calls game/ makes into folders above it. The program's GameMain fills the
// table before the first allocation; test programs fill the entries they need. An
// entry left empty is skipped: the caller then gets what it gets when that part of
// the program is absent.

#include <cstdint>

class BSObject;
class BSMessageEvent;
class IEventReceiver;

namespace kestrel::game {

struct Services {
  // World scripting: the number of broadcast groups a script object listens to, the
  // length of the list property 0xAC016BC1 of its trigger record (0 when the object
  // has no trigger record or the list is absent). Empty: no groups.
  int (*scriptObjectBroadcastGroupCount)(BSObject* object) = nullptr;
  // World scripting: entry `index` (0 .. count - 1) of that list, a group id.
  // Empty: group 0.
  uint32_t (*scriptObjectBroadcastGroup)(BSObject* object, int index) = nullptr;
  // World scripting: the receiver a script message must not reach, the first state
  // machine of its sender script object; null when the sender has none. Empty: no
  // receiver is left out.
  IEventReceiver* (*scriptMessageSenderReceiver)(const BSMessageEvent& message) = nullptr;
  // Sound: pause (true) or resume (false) every playing sound, as before a console
  // restart or shutdown. Empty: nothing is paused.
  void (*soundPauseAll)(bool pause) = nullptr;
  // Campaign and level table: the campaign and mission indices (0 to 4) of the grid
  // cell holding the current level, -1 and -1 when it is in none. Empty: -1 and -1.
  void (*currentCampaignMission)(int* campaign, int* mission) = nullptr;
};

extern constinit Services g_services;

}  // namespace kestrel::game
