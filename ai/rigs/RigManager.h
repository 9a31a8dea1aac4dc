#pragma once
// The level's rigs (ai/nav/IRigInstance.h): the rig records of the level resource stream
// (definitions, entry and exit aliases, collection templates, template and placed
// rigs; field ids in ai/rigs/RigFields.h), resolved at level start, the placed rigs of the
// level collection registered with the path finder as bridges; collections and single
// rigs made at run time; and spatial queries (ai/rigs/RigQuery.h) backed by a two-entry
// cache. One instance, made at start-up. Main thread, and the level load's worker.

#include <cstdint>

namespace AI::RuntimeRig {

class IRigCollection;
class IRigInstance;
class RigQuery;

// Which animation package of a definition (ICSStateGraph::Type).
enum class AnimPackageType : int { kEntryExit = 0, kPackage1 = 1, kPackage2 = 2 };

class RigManager {
 public:
  // The level collection: the collection template of the level's placed rigs.
  static constexpr uint32_t kLevelCollection = 0x2C5B2A96;
  // Definitions whose animation is streamed wait for it; player in-context scenes need
  // no animation queries.
  static constexpr uint32_t kAmbientInContextSceneType = 0x7F250622;
  static constexpr uint32_t kPlayerInContextSceneType = 0xD46AC199;

  // Makes the instance and registers it for the six record types; whether it exists.
  static bool InitClass();
  static RigManager* GetSingleton();
  // Level start: resolves the records (aliases, neighbours) and registers the level
  // collection's rigs with the path finder.
  static void Startup();
  // Level restart: every live collection and dynamic rig goes; loaded records stay.
  static void Reset();
  // Level end: Reset, then every record and array goes.
  static void Shutdown();

  virtual ~RigManager() = default;
  // An instance of the collection template (its rigs dynamic copies of the template's);
  // null, with a message, for an unknown template or when memory is short.
  virtual IRigCollection* CreateCollection(uint32_t templateName) = 0;
  virtual void DestroyCollection(IRigCollection* collection) = 0;
  // A dynamic rig of the definition; null for an unknown definition.
  virtual IRigInstance* CreateRig(uint32_t definitionName) = 0;
  virtual void DestroyRig(IRigInstance* rig) = 0;
  // The rig the level places under the name (a rig of the level's own collection);
  // null when it places none of that name.
  virtual IRigInstance* GetLevelRig(uint32_t name) const = 0;
  virtual void DebugDraw() const {}
  // Answers the query in place.
  virtual void RunQuery(RigQuery& query) = 0;
  virtual void ClearQueryCache() = 0;
  // While locked, rigs are not to be destroyed (an agent's tactic evaluation).
  virtual void LockDestruction() = 0;
  virtual bool CanDestroy() const = 0;
  virtual void UnLockDestruction() = 0;
  // Retries the definitions that wait for streamed animation.
  virtual void FixupStreamedAnimation() = 0;
  // The animation package of the named definition; 0 when none has that name.
  virtual uint32_t GetAssociatedAnimationPackage(uint32_t definitionName, AnimPackageType type) const = 0;
};

}  // namespace AI::RuntimeRig
