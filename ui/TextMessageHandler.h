#pragma once
// The HUD's timed message lines. The HUD draws nothing (ui/CHeadsUpDisplay.h), so
// a message is not shown: the handler keeps the last one added and a count.

#include <cstdint>

class IAvatarContext;

class TextMessageHandler {
 public:
  static constexpr int kMaxTextBytes = 128;  // a longer text is cut

  // Adds a line of `type` (the checkpoint restore uses 3); `id` names it.
  void AddMessage(int32_t type, const char* text, uint32_t id);

  // An anonymous line on the view of the avatar (its camera's HUD); nothing for a null
  // text or an avatar without a camera.
  static void AddPlayerMessage(IAvatarContext* avatar, int32_t type, const char* text);
  // An anonymous line on the view of every avatar of the scene but `excluded` (none
  // left out when null); nothing for a null text.
  static void AddAllPlayersMessage(int32_t type, const char* text, IAvatarContext* excluded);

  int GetNumAdded() const { return m_added; }
  int32_t GetLastType() const { return m_lastType; }
  const char* GetLastText() const { return m_lastText; }
  uint32_t GetLastId() const { return m_lastId; }

 private:
  int m_added = 0;
  int32_t m_lastType = 0;
  char m_lastText[kMaxTextBytes] = {};
  uint32_t m_lastId = 0;
};
