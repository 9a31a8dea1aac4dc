#include "effects/CPostFilterManager.h"

#include <algorithm>

namespace {

template <typename Filter>
Filter* Singleton() {
  static constinit Filter s_filter;
  return &s_filter;
}

constexpr int kTopDepth = 2;

bool IsPlayer(int player, int count) { return player >= 0 && player < count; }

}  // namespace

void CPostFilterManager::InitClass() {}
void CPostFilterManager::Init() {
  CBloomFilter::GetSingleton()->ResetSettings();
  CBlurFilter::GetSingleton()->ResetSettings();
}
void CPostFilterManager::Reset() {}
void CPostFilterManager::Shutdown() {}
void CPostFilterManager::AddPostFilter(CPostFilter*, float) {}

CBloomFilter* CBloomFilter::GetSingleton() { return Singleton<CBloomFilter>(); }
CSniperScopeFilter* CSniperScopeFilter::GetSingleton() { return Singleton<CSniperScopeFilter>(); }
void CSniperScopeFilter::TurnOn(const void*, int) {}
void CSniperScopeFilter::TurnOff() {}
CBlurFilter* CBlurFilter::GetSingleton() { return Singleton<CBlurFilter>(); }
CGrain* CGrain::GetSingleton() { return Singleton<CGrain>(); }
CEndOfLevelFilter* CEndOfLevelFilter::GetSingleton() { return Singleton<CEndOfLevelFilter>(); }
CBlackAndWhiteFilter* CBlackAndWhiteFilter::GetSingleton() {
  return Singleton<CBlackAndWhiteFilter>();
}

bool CBloomFilter::Set(int player, int intensity, const CColor& colour, int level, int fadeTicks, bool push) {
  if (!IsPlayer(player, kMaxPlayers)) return false;
  Stack& stack = m_stacks[player];
  if (push && stack.depth >= kTopDepth) return false;
  const Setting setting{std::clamp(intensity, 0, 255), colour, std::clamp(level, 0, 3)};
  if (!push && stack.depth != 0) {
    stack.slots[0] = setting;
    return true;
  }
  if (push) ++stack.depth;
  stack.slots[stack.depth] = setting;
  stack.fadeTicks = fadeTicks;
  return true;
}

void CBloomFilter::Pop(int player, int fadeTicks) {
  if (!IsPlayer(player, kMaxPlayers) || m_stacks[player].depth == 0) return;
  --m_stacks[player].depth;
  m_stacks[player].fadeTicks = fadeTicks;
}

int CBloomFilter::GetDepth(int player) const { return IsPlayer(player, kMaxPlayers) ? m_stacks[player].depth : 0; }

const CBloomFilter::Setting& CBloomFilter::GetTop(int player) const {
  const Stack& stack = m_stacks[IsPlayer(player, kMaxPlayers) ? player : 0];
  return stack.slots[stack.depth];
}

void CBloomFilter::ResetSettings() {
  for (Stack& stack : m_stacks) stack = Stack{};
  m_enabled = true;
}

bool CBlurFilter::Set(int player, int strength, const CColor& colour, int passes, float passStep, int alphaLevel,
                      bool outward, bool additive, bool masked, float fadeSeconds, bool push) {
  if (!IsPlayer(player, kMaxPlayers)) return false;
  Stack& stack = m_stacks[player];
  if (push && stack.depth >= kTopDepth) return false;
  if (push) ++stack.depth;
  stack.slots[stack.depth] = Setting{strength, colour, passes, passStep, alphaLevel, outward, additive, masked};
  stack.fadeSeconds = fadeSeconds;
  return true;
}

void CBlurFilter::Pop(int player, float fadeSeconds) {
  if (!IsPlayer(player, kMaxPlayers) || m_stacks[player].depth == 0) return;
  --m_stacks[player].depth;
  m_stacks[player].fadeSeconds = fadeSeconds;
}

int CBlurFilter::GetDepth(int player) const { return IsPlayer(player, kMaxPlayers) ? m_stacks[player].depth : 0; }

const CBlurFilter::Setting& CBlurFilter::GetTop(int player) const {
  const Stack& stack = m_stacks[IsPlayer(player, kMaxPlayers) ? player : 0];
  return stack.slots[stack.depth];
}

void CBlurFilter::ResetSettings() {
  for (Stack& stack : m_stacks) stack = Stack{};
}
