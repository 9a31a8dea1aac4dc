#pragma once
// The decal manager's own side: the sets, the pool and the draw. Only render/ and
// tests include it; other folders go through CDecalManager.

#include "core/ClassAllocation.h"
#include "render/CDecalManager.h"

class CDecalManagerPrivate : public CDecalManager {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  static constexpr int kMaxSets = 64;

  CDecalManagerPrivate();
  ~CDecalManagerPrivate() override;
  void Destroy() override;

  void OnInit();
  void ClearAll();
  // Appends a set with the defaults; null when all kMaxSets are in use.
  DecalSet* CreateDecalSet();
  // The decal to fill for the type, and its set; null when no set has the type.
  Decal_t* AcquireDecal(uint32_t decalType, DecalSet** set);
  void InitDecalFromContact(Decal_t& decal, const DecalSet* set, const CVector3& point, const CVector3& normal,
                            bool flip) const;
  // Files the manager's draw command into bin 7.
  void Draw(CDrawContext& context);
  static void ExecuteDraw(CDrawContext* context, uint32_t* arguments);

  int GetSetCount() const { return m_setCount; }
  DecalSet& GetSet(int index) { return m_sets[index]; }
  int GetTotal() const { return m_total; }
  static int GetPoolCounter() { return m_DecalAllocator; }
  static const Decal_t* GetPool();

  static CDecalManagerPrivate* g_pSingletonDecal;

 private:
  void DrawSets();

  int m_total = 0;
  DecalSet m_sets[kMaxSets];
  int m_setCount = 0;
  static int m_DecalAllocator;
};
