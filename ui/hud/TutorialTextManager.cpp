#include "ui/hud/TutorialTextManager.h"

#include <cstdio>

#include "core/StringTable.h"
#include "core/VOP.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"

namespace {

TutorialTextManager* s_manager = nullptr;

// The string-table text of the id, or the placeholder; cut to the buffer.
void CopyText(char (&out)[TutorialTextManager::kMaxTextBytes + 1], uint32_t id, const char* placeholderFormat) {
  const char* text = System::StringTable::Find(id);
  if (text != nullptr) {
    std::snprintf(out, sizeof out, "%s", text);
  } else {
    std::snprintf(out, sizeof out, placeholderFormat, static_cast<unsigned>(id));
  }
}

}  // namespace

TutorialTextManager* TutorialTextManager::GetSingleton() {
  if (s_manager == nullptr) {
    const char* previousLabel = VOP_getallocid();
    VOP_setallocid("TutorialTextManager");
    s_manager = new TutorialTextManager;
    VOP_setallocid(previousLabel);
  }
  return s_manager;
}

void TutorialTextManager::ShutdownClass() {
  delete s_manager;
  s_manager = nullptr;
}

void TutorialTextManager::RestartClass() {
  if (s_manager == nullptr) return;
  s_manager->m_numShown = 0;
  s_manager->m_showing = false;
}

bool TutorialTextManager::WasShown(uint32_t bodyId) const {
  for (int32_t i = 0; i < m_numShown; ++i) {
    if (m_shownIds[i] == bodyId) return true;
  }
  return false;
}

// A level with more tutorials than the id list holds keeps the first ones: a later
// one may then show again after a restart, never twice in a row.
void TutorialTextManager::ShowTutorialMessage(uint32_t bodyId, uint32_t titleId, uint32_t iconId,
                                              TutorialRequestType type) {
  if (m_disabled || bodyId == 0) return;
  const IAvatarContext* player = PlayerContextOf(CScene::g_scene.GetAvatar(0));
  if (player == nullptr || player->GetHealth() <= 0.0f) return;
  if (type != kShowOnce) return;
  if (WasShown(bodyId)) return;
  if (m_numShown < kMaxShownIds) m_shownIds[m_numShown++] = bodyId;
  if (m_showing) {
    if (m_pendingTop >= kMaxPending - 1) return;
    m_pending[++m_pendingTop] = Pending{bodyId, titleId, iconId};
    return;
  }
  Show(bodyId, titleId, iconId);
}

void TutorialTextManager::Show(uint32_t bodyId, uint32_t titleId, uint32_t iconId) {
  m_showing = true;
  CopyText(m_bodyText, bodyId, "zzzCouldn't find Plinth alias %x");
  if (System::StringTable::Find(titleId) != nullptr) {
    CopyText(m_titleText, titleId, "%x");
  } else {
    std::snprintf(m_titleText, sizeof m_titleText, "%s", "zzzTITLE");
  }
  m_iconId = iconId;
}
