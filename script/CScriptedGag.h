#pragma once
// Scripted gags: short staged scenes whose actions drive gag actors (mesh actors and
// the like), one action after another. The level's property data, which defines the
// gags, is not read: no gag exists, so no id is valid, starting a gag starts nothing
// and there is never a next action to run. Class lifecycle steps run by start-up,
// the level load, restart and shutdown have nothing to create, clear or free.

#include <cstdint>

class IGagActor;

class CScriptedGag {
 public:
  static void InitGagActions();
  static void UnregisterAllGagActions();
  static void ShutdownGagActions();
  // The gag with that id, or null.
  static CScriptedGag* FindGag(uint32_t id);
  static bool IsValidGag(uint32_t id) { return FindGag(id) != nullptr; }
  // Runs the actor's current gag's next action and advances the index.
  static void NextAction(IGagActor& actor, int& actionIndex);
};

// The interface of objects that scripted gags drive: the current gag and the index of
// its next action.
class IGagActor {
 public:
  virtual ~IGagActor() = default;
  // Starts the gag with that id (none when there is no such gag).
  void StartGag(uint32_t gagId, int actionIndex);
  void EndGag() { m_pCurrentGag = nullptr; }
  CScriptedGag* GetCurrentGag() const { return m_pCurrentGag; }
  int& GetActionIndex() { return m_actionIndex; }

  virtual void GagComplete() {}
  virtual void StopGag() { EndGag(); }

 protected:
  CScriptedGag* m_pCurrentGag = nullptr;
  int m_actionIndex = 0;
};
