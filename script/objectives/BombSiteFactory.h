#pragma once
// The level's bomb sites by site key (the identity of the site's script object): made
// here when the level's script objects are made, forgotten at level shutdown. Main
// thread.

#include <cstdint>
#include <map>

class BSObject;
class BombSiteStateMachine;
struct BombSiteSettings;

class BombSiteFactory {
 public:
  // Start-up: registers the bomb site's script class ("BombSiteTrigger").
  static void InitClass();
  // A new site under the key (replacing any site kept under it), numbered by the sites
  // kept before it, joined to the scene at its root.
  static BombSiteStateMachine* Create(int32_t key, const BombSiteSettings& settings, BSObject* scriptObject);
  // The site of the key; null for none.
  static BombSiteStateMachine* GetInstance(int32_t key);
  static int GetNumSites() { return static_cast<int>(Sites().size()); }
  // A site that goes is no longer kept.
  static void Remove(const BombSiteStateMachine* site);
  // Level shutdown: no winning site, no bomb-run site, no site kept.
  static void Shutdown();

 private:
  static std::map<int32_t, BombSiteStateMachine*>& Sites();
};
