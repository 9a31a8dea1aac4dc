#include "ui/hud/CHeadsUpDisplay.h"

#include <cstdio>

#include "ui/hud/TutorialTextManager.h"

CHeadsUpDisplay* CHeadsUpDisplay::sm_pActiveHUD = nullptr;

CHeadsUpDisplay::~CHeadsUpDisplay() {
  if (sm_pActiveHUD == this) sm_pActiveHUD = nullptr;
}

void CHeadsUpDisplay::InitClass() {}
void CHeadsUpDisplay::ShutdownClass() { TutorialTextManager::ShutdownClass(); }
void CHeadsUpDisplay::Initialize(int) {
  TutorialTextManager::RestartClass();
  m_mainManager.ClearObjects();
  m_narrativeManager.ClearObjects();
  m_numNarrativeTexts = 0;
  m_narrativeHudEnabled = false;
  if (hud::HudObject* panel = m_narrativeManager.Add(kBlackOutPanelId)) panel->visible = false;
  m_dpadMenu.Initialize(*this);
}

void CHeadsUpDisplay::Update(float dt) {
  m_mainManager.Update(dt);
  m_narrativeManager.Update(dt);
  m_dpadMenu.Update(dt);
  m_compass.Update(dt);
  m_textMessages.UpdateMessages(dt);
}

void CHeadsUpDisplay::UpdatePauseHud(float) {}
void CHeadsUpDisplay::Draw(float) {}
void CHeadsUpDisplay::DrawPause(float) {}
void CHeadsUpDisplay::InitMPGlobalHUD() {}

void CHeadsUpDisplay::NotifyHitIndicator(int index) {
  if (index < 0 || index > 7) return;
  m_lastHitIndicator = index;
  ++m_hitIndicators;
}

int CHeadsUpDisplay::ShowSpriteObject(uint32_t) { return -1; }

int CHeadsUpDisplay::HideSpriteObject(uint32_t) { return -1; }

bool CHeadsUpDisplay::AddFontObject(uint32_t id, hud::FontObject* object) {
  if (m_numFontObjects >= kMaxFontObjects) return false;
  m_fontObjects[m_numFontObjects++] = {id, object};
  return true;
}

hud::FontObject* CHeadsUpDisplay::GetFontObject(uint32_t id) const {
  for (int index = 0; index < m_numFontObjects; ++index) {
    if (m_fontObjects[index].id == id) return m_fontObjects[index].object;
  }
  return nullptr;
}

hud::NarrativeText* CHeadsUpDisplay::AddNarrativeText(uint32_t id) {
  if (id == 0) return nullptr;
  for (int index = 0; index < m_numNarrativeTexts; ++index) {
    if (m_narrativeTexts[index].id == id) {
      return m_narrativeManager.Add(id) != nullptr ? &m_narrativeTexts[index] : nullptr;
    }
  }
  hud::NarrativeText* text = ShownNarrativeTextToReuse(id);
  if (text == nullptr) {
    if (m_numNarrativeTexts >= kMaxNarrativeTexts || m_narrativeManager.Add(id) == nullptr) return nullptr;
    text = &m_narrativeTexts[m_numNarrativeTexts++];
  }
  *text = hud::NarrativeText{};
  text->id = id;
  return text;
}

// A text whose object has ended its fade cycle (or is gone): its object, made fresh,
// takes the new id.
hud::NarrativeText* CHeadsUpDisplay::ShownNarrativeTextToReuse(uint32_t id) {
  for (int index = 0; index < m_numNarrativeTexts; ++index) {
    hud::HudObject* object = m_narrativeManager.GetObject(m_narrativeTexts[index].id);
    if (object == nullptr) {
      if (m_narrativeManager.Add(id) == nullptr) return nullptr;
      return &m_narrativeTexts[index];
    }
    if (!object->IsFadeCycleActive() && !object->IsFading()) {
      *object = hud::HudObject{};
      object->id = id;
      return &m_narrativeTexts[index];
    }
  }
  return nullptr;
}

const hud::NarrativeText* CHeadsUpDisplay::GetNarrativeText(uint32_t id) const {
  for (int index = 0; index < m_numNarrativeTexts; ++index) {
    if (m_narrativeTexts[index].id == id) return &m_narrativeTexts[index];
  }
  return nullptr;
}

void CHeadsUpDisplay::SetNarrativeWords(hud::NarrativeText& text, const char* words) {
  std::snprintf(text.text, sizeof text.text, "%s", words != nullptr ? words : "");
}
