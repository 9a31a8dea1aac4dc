#pragma once
// The team phrases a multiplayer player sends with the d-pad: the message item of the
// menu tree and the tree itself. Main thread.

#include "ui/hud/MenuSys.h"
#include "ui/hud/TextMessageHandler.h"

namespace CommIntent {

// A leaf's message: one phrase id of the text message handler.
class CSM {
 public:
  explicit CSM(TextMessageHandler::MHMessageID message) : m_message(message) {}
  virtual ~CSM() = default;
  virtual TextMessageHandler::MHMessageID GetMessage() const { return m_message; }

 private:
  TextMessageHandler::MHMessageID m_message;
};

// The menu's directions, which are its transitions' indices.
namespace Direction {
enum Type : int { kLeft = 0, kRight = 1, kUp = 2, kDown = 3, kCount = 4 };
}

using MenuItem = MenuSys::MenuItem<CSM>;

// The root of the communication menu: "Chat", "Taking Fire!", "Requests" and
// "Statements", each sub-menu with a "MORE" level. The tree is built on the first call;
// every call returns the same root.
MenuItem* BuildCommunicateIntentMenu();

}  // namespace CommIntent
