#include "effects/CPostFilterManager.h"

namespace {

template <typename Filter>
Filter* Singleton() {
  static constinit Filter s_filter;
  return &s_filter;
}

}  // namespace

void CPostFilterManager::InitClass() {}
void CPostFilterManager::Init() {}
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
