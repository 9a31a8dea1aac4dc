/*
 * Keeps each player's stack of bloom settings and fades the shown setting towards the top one. Set
 * and Pop change the stack and start a fade; Update then moves the shown intensity and colour a
 * share of the way each frame. The drawing code reads only the shown setting, never the stack. A
 * checkpoint object, created by Init and deleted by Shutdown, forwards saving and restoring to the
 * single filter, and both directions run through the same SerializeState.
 */
#include "effects/CBloomFilter.h"

#include <algorithm>

#include "core/ClassAllocation.h"
#include "core/NameCrc.h"
#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"
#include "game/ICheckpointable.h"
#include "render/CScreen.h"

namespace {

constinit CBloomFilter s_bloom;
constexpr uint32_t kRestoreHandlerId = NameCrc("CBloomFilter");

// The bloom's part of the checkpoints, alive from Init to Shutdown.
class BloomCheckpoint : public ICheckpointable {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  void SaveState() override { s_bloom.SaveState(); }
  void RestoreState(const Command&) override { s_bloom.RestoreState(); }
};

constinit BloomCheckpoint* s_checkpoint = nullptr;

// The id argument is ignored because there is one bloom checkpoint; after Shutdown the result is
// null.
ICheckpointable* FindBloomCheckpoint(int32_t) { return s_checkpoint; }

// A share of 0 leaves the value alone and 1 lands on the target: 100 towards 200 with t 0.25 gives
// 125.
void Lerp(float& value, float target, float t) { value += t * (target - value); }

// Serves saving and restoring alike, so the order of the calls is the stream format. Integers pass
// through a local that is written back, which changes nothing on a save.
void SerializeSetting(CBloomFilter::Setting& setting) {
  g_GameSettings.SerializeValue(setting.intensity);
  g_GameSettings.SerializeValue(setting.colour.r);
  g_GameSettings.SerializeValue(setting.colour.g);
  g_GameSettings.SerializeValue(setting.colour.b);
  g_GameSettings.SerializeValue(setting.colour.a);
  g_GameSettings.SerializeValue(setting.clampEnable);
  for (int c = 0; c < 3; ++c) g_GameSettings.SerializeValue(setting.clamp[c]);
  int clampScale = setting.clampScale;
  g_GameSettings.SerializeValue(clampScale, 32);
  setting.clampScale = clampScale;
  g_GameSettings.SerializeValue(setting.scaleModifier);
  int level = setting.level;
  g_GameSettings.SerializeValue(level, 32);
  // The level counts blur passes in the drawing loop, so a restored value is held to the range Set
  // allows.
  setting.level = std::clamp(level, 0, 3);
}

}  // namespace

void CBloomFilter::Init() {
  if (s_checkpoint == nullptr) s_checkpoint = new BloomCheckpoint;
  CheckpointMgr::RegisterRestoreHandler(kRestoreHandlerId, &FindBloomCheckpoint);
  s_bloom.SetEnableBloom(true);
}

void CBloomFilter::Shutdown() {
  delete s_checkpoint;
  s_checkpoint = nullptr;
  s_bloom.Reset();
  s_bloom.m_applyLast = 0;
  s_bloom.m_currentPlayer = -1;
}

CBloomFilter* CBloomFilter::GetSingleton() { return &s_bloom; }

bool CBloomFilter::Set(int player, int intensity, const CColor& colour, int level, int fadeTicks, bool push) {
  if (!IsPlayer(player)) return false;
  Player& p = m_players[player];
  // Tested before anything is written, so a refused push leaves the player's state untouched.
  if (push && p.depth >= kTopDepth) return false;
  p.enabled = true;
  const float clampedIntensity = static_cast<float>(std::clamp(intensity, 0, 255));
  const CColor4f colour4{static_cast<float>(colour.r), static_cast<float>(colour.g), static_cast<float>(colour.b),
                         static_cast<float>(colour.a)};
  level = std::clamp(level, 0, 3);
  Setting* record = nullptr;
  // With a setting pushed, a plain Set rewrites only the base underneath. At depth 1 slot 0
  // changes while slot 1 stays on top, so the shown level and the running fade are left alone
  // until a Pop uncovers the base.
  if (!push && p.depth != 0) {
    record = &p.stack[0];
  } else {
    if (push) ++p.depth;
    record = &p.stack[p.depth];
    // The level is a whole number of passes and switches at once; Update fades only intensity,
    // red, green and blue.
    p.current.level = level;
    // Uses the same factor as the step in Update, so both are in one unit: at a factor of 1/60, 30
    // ticks become 0.5.
    p.fadeTimeLeft = static_cast<float>(fadeTicks) * CScreen::m_sTickPerSecondInv;
  }
  record->intensity = clampedIntensity;
  record->colour = colour4;
  record->level = level;
  return true;
}

void CBloomFilter::Pop(int player, int fadeTicks) {
  if (!IsPlayer(player) || m_players[player].depth == 0) return;
  Player& p = m_players[player];
  --p.depth;
  // The popped record stays in its slot above the depth until a later push overwrites it.
  p.current.level = p.stack[p.depth].level;
  p.fadeTimeLeft = static_cast<float>(fadeTicks) * CScreen::m_sTickPerSecondInv;
}

int CBloomFilter::GetDepth(int player) const { return IsPlayer(player) ? static_cast<int>(m_players[player].depth) : 0; }

const CBloomFilter::Setting& CBloomFilter::GetTop(int player) const {
  // A player out of range reads player 0, because a reference must have something to refer to.
  return m_players[IsPlayer(player) ? player : 0].Top();
}

const CBloomFilter::Setting& CBloomFilter::GetCurrent(int player) const {
  return m_players[IsPlayer(player) ? player : 0].current;
}

void CBloomFilter::SetOff(int player, bool off) {
  if (IsPlayer(player)) m_players[player].off = off;
}

bool CBloomFilter::IsOff(int player) const { return IsPlayer(player) && m_players[player].off; }

void CBloomFilter::Update(float dt) {
  // Written as a negation so that a NaN step is refused along with zero and negative ones.
  if (!(dt > 0.0f)) return;
  const int players = std::clamp(g_GameSettings.GetLocalPlayerCount(), 0, kMaxPlayers);
  for (int player = 0; player < players; ++player) {
    Player& p = m_players[player];
    const float step = dt * CScreen::m_sTickPerSecondInv;
    const float t = p.FadeShare(step);
    const Setting& top = p.Top();
    Lerp(p.current.intensity, top.intensity, t);
    Lerp(p.current.colour.r, top.colour.r, t);
    Lerp(p.current.colour.g, top.colour.g, t);
    Lerp(p.current.colour.b, top.colour.b, t);
    p.fadeTimeLeft -= step;
  }
}

void CBloomFilter::Reset() {
  for (Player& p : m_players) p.Reset();
}

void CBloomFilter::SaveState() {
  // The command goes out ahead of the values and carries the id registered in Init; RestoreState
  // reads only the values after it.
  ICheckpointable::Command command{kRestoreHandlerId, 0};
  command.SerializeValue(g_GameSettings);
  SerializeState();
}

void CBloomFilter::RestoreState() { SerializeState(); }

void CBloomFilter::SerializeState() {
  auto applyLast = static_cast<uint32_t>(m_applyLast);
  g_GameSettings.SerializeValue(applyLast, 32);
  m_applyLast = static_cast<int32_t>(applyLast);
  int currentPlayer = m_currentPlayer;
  g_GameSettings.SerializeValue(currentPlayer, 32);
  m_currentPlayer = currentPlayer;
  for (Player& p : m_players) {
    g_GameSettings.SerializeValue(p.off);
    g_GameSettings.SerializeValue(p.enabled);
    unsigned int depth = p.depth;
    g_GameSettings.SerializeValue(depth, 32);
    // The depth indexes the stack, so a larger restored number is cut to the last slot, 2.
    p.depth = std::min<unsigned int>(depth, kTopDepth);
    g_GameSettings.SerializeValue(p.fadeTimeLeft);
    SerializeSetting(p.current);
    for (Setting& record : p.stack) SerializeSetting(record);
  }
}
