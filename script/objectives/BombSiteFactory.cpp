/*
 * Keeps a map from site key to bomb site without owning the sites: Create enters a site,
 * GetInstance looks it up, the site's destructor calls Remove, and Shutdown empties the map.
 */
#include "script/objectives/BombSiteFactory.h"

#include "scene/CScene.h"
#include "script/objectives/BombSiteStateMachine.h"

std::map<int32_t, BombSiteStateMachine*>& BombSiteFactory::Sites() {
  static std::map<int32_t, BombSiteStateMachine*> s_sites;
  return s_sites;
}

void BombSiteFactory::InitClass() { BombSiteStateMachine::InitClass(); }

BombSiteStateMachine* BombSiteFactory::Create(int32_t key, const BombSiteSettings& settings, BSObject* scriptObject) {
  // The count is read before the site is entered, so the first site gets number 0.
  auto* site = new BombSiteStateMachine(scriptObject, key, GetNumSites(), settings);
  if (site == nullptr) return nullptr;
  Sites()[key] = site;
  CScene::g_scene.Add(*site, nullptr);
  return site;
}

BombSiteStateMachine* BombSiteFactory::GetInstance(int32_t key) {
  const auto found = Sites().find(key);
  return found != Sites().end() ? found->second : nullptr;
}

// Searches by pointer, not by key, so a site replaced under its key does not take its successor
// out.
void BombSiteFactory::Remove(const BombSiteStateMachine* site) {
  for (auto it = Sites().begin(); it != Sites().end();) {
    it = it->second == site ? Sites().erase(it) : std::next(it);
  }
}

void BombSiteFactory::Shutdown() {
  g_pWinningStateMachine = nullptr;
  g_pBombRunBombSite = nullptr;
  // The sites are no longer kept; their script objects delete them.
  Sites().clear();
}
