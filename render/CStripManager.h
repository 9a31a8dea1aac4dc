#pragma once
// Strips: textured ribbons laid along the ground behind a moving thing (track marks).
// A ribbon is a run of cross-sections (two edge points each) joined into quads, fading
// over a lifetime. Strip types come from the level stream's "StripType" records; all
// strips come from one pool sized at level load and shared by every strip set. Each
// set, through its render node, files one draw command into render bin 8 a frame. Main
// thread only.
//
// "StripType" fields (by field id, listed in StripTypeFields.h): identifier (name CRC),
// texture asset, width, height (kept, not used by strips), maximum strips per set
// (StripType::kDefaultMaxStrips without it), lifetime (seconds, held in screen ticks;
// 0: strips never expire).

#include <cstdint>

#include "core/CVector3.h"
#include "core/ClassAllocation.h"
#include "render/IRenderNode.h"
#include "scene/SceneNode.h"

class CDrawContext;
namespace ZQGL {
class TAR;
}

struct Strip {
  CVector3 first;
  CVector3 second;
  bool cut = false;   // marks a break in the ribbon
  float life = 0.0f;  // ticks left
  uint16_t nextFree = 0;
};

struct StripType {
  uint32_t identifier = 0;
  const void* asset = nullptr;
  uint32_t assetSize = 0;
  float width = 0.0f;
  float height = 0.0f;
  static constexpr int32_t kDefaultMaxStrips = 64;  // a type without the field
  int32_t maxStrips = kDefaultMaxStrips;
  float lifetime = 0.0f;  // ticks
  ZQGL::TAR* texture = nullptr;
};

class CStripSet;

class CStripManager {
 public:
  // The pool holds at most this many strips: sets keep 16-bit indices.
  static constexpr int kMaxPoolSize = 65535;
  static constexpr int kMaxTypes = 64;

  // The pool a level gets: the level records name no field for its size, so every
  // level has room for 34 full sets of the types' default strips (each track of
  // the vehicles a level can hold).
  static constexpr int kLevelPoolSize = 34 * StripType::kDefaultMaxStrips;

  // Start-up: creates the manager and registers the "StripType" handler.
  static void InitClass();
  // Level load: a pool of kLevelPoolSize free strips.
  static void LevelStart() { Init(kLevelPoolSize); }
  // Level load: a pool of `poolSize` free strips (clamped to kMaxPoolSize).
  static void Init(int32_t poolSize);
  // Level end: the pool and the types go.
  static void Shutdown();
  static CStripManager* GetSingleton();

  // A new set of the type, in the scene; null when no type has the identifier.
  CStripSet* AllocateStripSet(uint32_t identifier);
  // Marks the set for destruction; its strips return to the pool then.
  void FreeStripSet(CStripSet* set);

  // Appends a type with the defaults; null when all kMaxTypes are in use.
  StripType* AddType();
  int GetTypeCount() const { return m_typeCount; }
  StripType& GetType(int index) { return m_types[index]; }
  int GetPoolSize() const { return m_poolSize; }
  int GetFreeCount() const;

  // Pool access for strip sets.
  int AcquireFree();
  void ReleaseToPool(int index);
  Strip& GetStrip(int index) { return m_pool[index]; }

 private:
  Strip* m_pool = nullptr;
  int m_poolSize = 0;
  int m_freeHead = -1;
  StripType m_types[kMaxTypes];
  int m_typeCount = 0;
};

class CStripSet : public SceneNode {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  static constexpr int kRenderBin = 8;
  static constexpr int kQuadsPerBatch = 16;

  CStripSet(CStripManager& manager, const StripType& type);
  ~CStripSet() override;
  void Destroy() override;

  void ClearStrips();
  // A new newest cross-section; nothing when no strip can be had.
  void AddStrip(const CVector3& first, const CVector3& second, const CVector3& unused, bool unusedFlag);
  // Moves the newest cross-section (keeping its life); with none, as AddStrip; a newest
  // cut marker stays as it is.
  void MoveLastStrip(const CVector3& first, const CVector3& second, const CVector3& unused, bool unusedFlag);
  // Ends the ribbon here: the next strip starts a new one.
  void CutStrip();
  float GetStripWidth() const { return m_type->width; }
  // Expiry of strips by the frame step (ticks).
  void BeginUpdate(float frames) override;
  // Files the set's draw command into bin 8.
  void Draw(CDrawContext& context);
  static void ExecuteDrawStatic(CDrawContext* context, uint32_t* arguments);
  void ExecuteDraw();

  int GetCount() const { return m_count; }
  // Pool index of the set's strip `i`, oldest first.
  int GetStripIndex(int i) const { return m_indices[i]; }
  IRenderNode& GetRenderNode() { return m_renderNode; }

 private:
  // The set's place in the scene's render-node list, for as long as the set lives: the
  // frame's draw asks it for the set's command.
  class RenderNode : public CPseudoRenderNode {
   public:
    explicit RenderNode(CStripSet& set) : m_set(set) {}
    void Draw(CDrawContext& context) override { m_set.Draw(context); }
    // Two strips make the first quad; the ribbon may cross the whole view.
    bool IsRenderNodeVisible(CDrawContext&) const override { return m_set.GetCount() > 1; }

   private:
    CStripSet& m_set;
  };

  int AcquireStrip();
  uint32_t Colour(const Strip& strip) const;

  CStripManager* m_manager;
  const StripType* m_type;
  uint16_t* m_indices = nullptr;  // oldest first
  int m_count = 0;
  int m_capacity = 0;
  float m_lifetime = 0.0f;
  RenderNode m_renderNode{*this};
};
