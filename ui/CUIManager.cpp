#include "ui/CUIManager.h"

#include "core/GameTicks.h"

#include "render/CDrawContextZQGL.h"
#include "render/CScreen.h"
#include "ui/TutorialManager.h"
#include "ui/frontend/CVyxManager.h"

namespace {
int32_t s_gameState = CUIManager::GS_NONE;
bool s_initialized = false;
bool s_autoSaveReportDue = false;
bool s_tutorialEndDue = false;
void (*s_autoSaveComplete)(bool saved) = nullptr;
}  // namespace

void CUIManager::Initialize() { s_initialized = true; }

void CUIManager::LoadScreen(const char*) {}

void CUIManager::Update(float dt) {
  // The movies advance by the whole elapsed ticks times a tick's whole milliseconds.
  static const uint32_t kMillisecondsPerTick = static_cast<uint32_t>(1000.0f / kTicksPerSecond);
  CVyxManager::Update(static_cast<uint32_t>(dt) * kMillisecondsPerTick);
  if (s_tutorialEndDue) {
    s_tutorialEndDue = false;
    if (TutorialManager* tutorials = TutorialManager::GetTutorialManager()) tutorials->HideTutorial();
  }
  if (!s_autoSaveReportDue) return;
  s_autoSaveReportDue = false;
  if (s_autoSaveComplete != nullptr) s_autoSaveComplete(false);
}

void CUIManager::Draw(CDrawContextZQGL* context, float) {
  CDrawContext* target = context;
  if (target == nullptr && CScreen::m_spScreen != nullptr) target = CScreen::m_spScreen->GetOrthographicDrawContext();
  if (!s_initialized || target == nullptr || !CVyxManager::IsInitialized()) return;
  target->BeginDraw(false);
  CVyxManager::Render(target);
  target->EndDraw();
}

void CUIManager::SetGameState(int32_t state) { s_gameState = state; }

void CUIManager::SetGameStateInGame(int32_t state) {
  s_gameState = state;
  if (state == GS_AUTOSAVE_PROFILE) s_autoSaveReportDue = true;
  if (state == GS_TUTORIAL) s_tutorialEndDue = true;
}

int32_t CUIManager::GetGameState() { return s_gameState; }

void CUIManager::Shutdown() {
  // The movies outlive the level: what its frames left behind in them goes now.
  CVyxManager::CollectGarbage();
  s_initialized = false;
  s_gameState = GS_NONE;
  s_autoSaveReportDue = false;
  s_tutorialEndDue = false;
}

void CUIManager::SetAutoSaveCompleteCallback(void (*callback)(bool saved)) { s_autoSaveComplete = callback; }
