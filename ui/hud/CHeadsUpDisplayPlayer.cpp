// The parts of the heads-up display that read the players and the match: the
// multiplayer data getters, the friendly-aim test, the weapon's full-view overlay and
// the narrative texts of scripted sequences.
#include <cmath>
#include <cstdio>

#include "core/CVector2.h"
#include "core/StringTable.h"
#include "effects/CSprite.h"
#include "game/CGameSettings.h"
#include "input/CInputManager.h"
#include "objects/CAvatarBody.h"
#include "objects/CSoldierObject.h"
#include "render/CScreen.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "script/match/MultiPlayerSpawnManager.h"
#include "ui/hud/CHeadsUpDisplay.h"
#include "vehicles/CVehicle.h"

namespace {

// These match the numbers GetTeamEnum gives; the side names in GetData_GetPlayerInfo use the same
// 1 and 2, with 0 for neutral.
constexpr int kAlliedTeam = 1;
constexpr int kAxisTeam = 2;

}  // namespace

namespace hud {

// Soldiers and vehicles count as friends by the fixed Allied team number, whichever side the
// player is on; only an avatar's body is compared with the player's own team, and only in a team
// game.
bool IsFriendlyTarget(SceneNode& target, const IAvatarContext& player) {
  if (SceneNodeCast<CSoldierObject>(&target) != nullptr && target.GetTeam() == kAlliedTeam) return true;
  if (g_GameSettings.IsMultiplayerTeamGame()) {
    if (const CAvatarBody* body = SceneNodeCast<CAvatarBody>(&target)) {
      const IAvatarContext* owner = body->GetAvatarContext();
      // A body without an avatar, or one of another team, is not refused here: it falls through to
      // the vehicle test, which decides.
      if (owner != nullptr && owner->GetTeamEnum() == player.GetTeamEnum()) return true;
    }
  }
  return SceneNodeCast<CVehicle>(&target) != nullptr && target.GetTeam() == kAlliedTeam;
}

// One quad of twice the view's size, centred on the player's pointer; views 1 and 2
// (two views stacked) take the whole screen's size, centred on the view vertically.
void DrawWeaponOverlaySprite(CSprite& overlay, int viewIndex, const IAvatarContext& player) {
  float left = 0.0f, top = 0.0f, width = 0.0f, height = 0.0f;
  HudObject::GetView(viewIndex, left, top, width, height);
  if (viewIndex == 1 || viewIndex == 2) {
    const float screenHeight = static_cast<float>(CScreen::m_sHeight);
    // Centres a screen-high area on the view. On a screen 480 high, a view with top 240 and height
    // 240 gets top 240 + 120 - 240 = 120, so a pointer y of 240 puts the quad's centre at 360, the
    // middle of that view.
    top = top + height / 2.0f - screenHeight / 2.0f;
    width = static_cast<float>(CScreen::m_sWidth);
    height = screenHeight;
  }
  CVector2 pointer;
  g_inputMgr.GetPointerCoords(static_cast<uint8_t>(player.GetPlayerIndex()), pointer);
  // The quad reaches one full width and height from the pointer on each side, so it still covers
  // the area when the pointer is at an edge. With left 0, width 640 and pointer x 0 it runs from
  // -640 to 640; with pointer x 640, from 0 to 1280.
  const float x0 = left + pointer.x - width;
  const float y0 = top + pointer.y - height;
  const float x1 = x0 + 2.0f * width;
  const float y1 = y0 + 2.0f * height;
  const ZQGL::Colour neutral{0x80, 0x80, 0x80, 0xFF};
  _spritepolyvert quad[4];
  // The corners go round the outline from the top left, since they are drawn as one convex
  // polygon; swapping two of them would make the outline cross itself.
  quad[0] = {0.0f, 0.0f, x0, y0, 1.0f, neutral};
  quad[1] = {1.0f, 0.0f, x1, y0, 1.0f, neutral};
  quad[2] = {1.0f, 1.0f, x1, y1, 1.0f, neutral};
  quad[3] = {0.0f, 1.0f, x0, y1, 1.0f, neutral};
  overlay.DrawPoly(quad, 4, CSprite::kConvexPolygon);
}

}  // namespace hud

namespace {

// Whether the avatar still counts for its side: not a player, a living player, or a
// dead player who will respawn.
bool InPlay(const IAvatarContext& avatar, const MultiPlayerSpawnManager& spawns) {
  if (!avatar.IsPlayer()) return true;
  if (avatar.GetHealth() > 0.0f) return true;
  return spawns.WillRespawn(&avatar);
}

// Walks the scene's whole avatar list at each call. The lives getters add this count to the lives
// in reserve, so avatars on the field are part of the number shown.
int AvatarsInPlay(int team, const MultiPlayerSpawnManager& spawns) {
  int count = 0;
  for (int index = 0; index < CScene::g_scene.GetNumAvatars(); ++index) {
    const IAvatarContext* avatar = SceneNodeCast<IAvatarContext>(CScene::g_scene.GetAvatar(index));
    if (avatar != nullptr && avatar->GetTeamEnum() == team && InPlay(*avatar, spawns)) ++count;
  }
  return count;
}

// The spawn manager of a multiplayer game whose lives system (respawn waves) is on.
const MultiPlayerSpawnManager* WaveSpawns() {
  // Null tells the wave and lives getters to leave their text empty. The spawn manager is asked
  // for only in a multiplayer game.
  if (!g_GameSettings.IsMultiplayer()) return nullptr;
  const MultiPlayerSpawnManager* spawns = MultiPlayerSpawnManager::GetInstance();
  return spawns != nullptr && spawns->IsLivesSystemOn() ? spawns : nullptr;
}

}  // namespace

const char* CHeadsUpDisplay::GetData_GetPlayerInfo() {
  // Emptying the buffer first makes an early return give an empty string instead of the text of
  // the getter that ran before. The getters share this buffer, so a result holds only until the
  // next one fills it.
  m_tmp[0] = 0;
  if (!g_GameSettings.IsMultiplayer() || m_pPlayer == nullptr) return m_tmp;
  const char* name = m_pPlayer->GetMultiplayerName();
  const char* side = "";
  if (g_GameSettings.IsMultiplayerTeamGame()) {
    switch (m_pPlayer->GetTeamEnum()) {
      case 0: side = " Neutral"; break;
      case 1: side = " Allied"; break;
      case 2: side = " Axis"; break;
      default: break;
    }
  }
  // The side comes last, so when name and side together exceed 63 characters it is the side that
  // is cut first.
  std::snprintf(m_tmp, sizeof m_tmp, "%s%s", name != nullptr ? name : "", side);
  return m_tmp;
}

const char* CHeadsUpDisplay::GetData_GetWaveTimer() {
  m_tmp[0] = 0;
  const MultiPlayerSpawnManager* spawns = WaveSpawns();
  // The countdown is only for a dead player who will come back; a living player, or one with no
  // respawn ahead, gets the empty text.
  if (spawns == nullptr || m_pPlayer == nullptr || m_pPlayer->GetHealth() > 0.0f || !spawns->WillRespawn(m_pPlayer)) {
    return m_tmp;
  }
  // The timer counts up towards the interval, so the difference is the time left: interval 600 and
  // timer 450 hand 150 to FormatTicks.
  std::snprintf(m_tmp, sizeof m_tmp, "Next respawn in : %s",
                FormatTicks(spawns->GetRespawnInterval() - spawns->GetRespawnTimer()));
  return m_tmp;
}

const char* CHeadsUpDisplay::GetData_GetLivesLeftText() {
  m_tmp[0] = 0;
  const MultiPlayerSpawnManager* spawns = WaveSpawns();
  if (spawns == nullptr) return m_tmp;
  // One limited side is enough for the heading. With unlimited Allies and 5 Axis lives the heading
  // shows, while the Allied getter stays empty.
  const bool limited = spawns->GetTeamRecord(kAlliedTeam).livesLeft != MultiPlayerSpawnManager::kUnlimitedLives ||
                       spawns->GetTeamRecord(kAxisTeam).livesLeft != MultiPlayerSpawnManager::kUnlimitedLives;
  if (limited) std::snprintf(m_tmp, sizeof m_tmp, "Lives left");
  return m_tmp;
}

const char* CHeadsUpDisplay::GetData_GetAlliedLivesLeft() {
  m_tmp[0] = 0;
  const MultiPlayerSpawnManager* spawns = WaveSpawns();
  // The 0 only fills in for a missing spawn manager and is not shown, because the test below
  // checks the pointer again.
  const int lives = spawns != nullptr ? spawns->GetTeamRecord(kAlliedTeam).livesLeft : 0;
  if (spawns != nullptr && lives != MultiPlayerSpawnManager::kUnlimitedLives) {
    // Reserve plus avatars in play: 3 lives left and 2 Allied avatars in play show "Allies: 5".
    std::snprintf(m_tmp, sizeof m_tmp, "Allies: %d", lives + AvatarsInPlay(kAlliedTeam, *spawns));
  }
  return m_tmp;
}

const char* CHeadsUpDisplay::GetData_GetAxisLivesLeft() {
  m_tmp[0] = 0;
  const MultiPlayerSpawnManager* spawns = WaveSpawns();
  const int lives = spawns != nullptr ? spawns->GetTeamRecord(kAxisTeam).livesLeft : 0;
  if (spawns != nullptr && lives != MultiPlayerSpawnManager::kUnlimitedLives) {
    // The same sum for the other side; with no lives left and 2 avatars still in play it shows
    // "Axis: 2", not 0.
    std::snprintf(m_tmp, sizeof m_tmp, "Axis: %d", lives + AvatarsInPlay(kAxisTeam, *spawns));
  }
  return m_tmp;
}

// ---- Narrative texts ----------------------------------------------------------------

hud::NarrativeText* CHeadsUpDisplay::AddNarrativeText(uint32_t id) {
  if (id == 0) return nullptr;
  HudManager& narrative = GetNarrativeManager();
  // The search for the id comes before any reuse, so a known text keeps its place and words even
  // if its object has gone, and one id does not take two places.
  for (int index = 0; index < m_numNarrativeTexts; ++index) {
    if (m_narrativeTexts[index].id == id) return &m_narrativeTexts[index];
  }
  // A text whose object has gone gives its place up.
  for (int index = 0; index < m_numNarrativeTexts; ++index) {
    // A text whose object is not on the layer yet looks the same as one that has ended. A caller
    // must therefore place the object before adding a text with another id, or this place is taken
    // over.
    if (narrative.GetObject(static_cast<int>(m_narrativeTexts[index].id)) != nullptr) continue;
    m_narrativeTexts[index] = hud::NarrativeText{};
    m_narrativeTexts[index].id = id;
    return &m_narrativeTexts[index];
  }
  if (m_numNarrativeTexts >= kMaxNarrativeTexts) return nullptr;
  hud::NarrativeText& text = m_narrativeTexts[m_numNarrativeTexts++];
  text = hud::NarrativeText{};
  text.id = id;
  return &text;
}

// Looks only at the stored entries, not at the layer, so a text that has faded out is still found
// until its place is reused.
const hud::NarrativeText* CHeadsUpDisplay::GetNarrativeText(uint32_t id) const {
  for (int index = 0; index < m_numNarrativeTexts; ++index) {
    if (m_narrativeTexts[index].id == id) return &m_narrativeTexts[index];
  }
  return nullptr;
}

void CHeadsUpDisplay::SetNarrativeWords(hud::NarrativeText& text, const char* words) {
  // Passing the words through "%s" keeps a percent sign in them as plain text; null words give an
  // empty text.
  std::snprintf(text.text, sizeof text.text, "%s", words != nullptr ? words : "");
}
