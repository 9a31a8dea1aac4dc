#pragma once
// The owner of one layer of a heads-up display: every object of the layer by id, the
// top-level objects of each of three display modes in drawing order, the links that
// make parent-child trees, and the per-frame update and draw of the current mode's
// list. Objects whose fade cycle has ended and that asked to go are deleted. Also the
// two group switches other code uses: the ammunition objects a weapon shows, and all
// text objects at once (the pause hides them). Main thread.

#include <cstdint>
#include <map>
#include <vector>

#include "core/NameCrc.h"
#include "ui/hud/HudObject.h"

class HudManager {
 public:
  // Mode 0 ordinary, 2 the weapon's full-view overlay shows (Part of the display's
  // draw); the layout also fills the list of mode 1.
  enum eHudMode : int32_t { kModeNormal = 0, kModeSecond = 1, kModeWeaponOverlay = 2 };
  static constexpr int kModeCount = 3;
  // The ammunition shown: 0 a weapon with ammunition, 1 one that overheats, 2 the
  // grenade count only.
  enum eWeaponStats : int32_t { kWeaponAmmo = 0, kWeaponOverheat = 1, kWeaponGrenadesOnly = 2 };
  enum eHudShowHide : int32_t { kShow = 0, kHide = 1 };

  // The objects SetWeaponStatsFor shows and hides.
  static constexpr uint32_t kWeaponStatsPanelId = 0xF8B0E1F0;
  static constexpr uint32_t kAmmoObjectId = NameCrc("Ammo");
  static constexpr uint32_t kGrenadesObjectId = 0xA55DDA2D;
  static constexpr uint32_t kWeaponStatsFrameId = 0xF8B5D487;
  static constexpr uint32_t kOverheatMeterId = 0xE0BA634A;

  HudManager() = default;
  // Deletes every object.
  ~HudManager();
  HudManager(const HudManager&) = delete;
  HudManager& operator=(const HudManager&) = delete;

  void Init() {}
  // Stores the object under its id (an object already stored there is no longer
  // owned, and stays in its lists) and appends it to the mode's list unless it is
  // there. A null object is ignored.
  void Add(HudObject* object, eHudMode mode);
  // Makes the child the parent's child (before the child of id `insertBefore`, or last
  // for 0) with the parent alignment flags; the tree's root takes the child's place in
  // the mode lists. A missing id prints which one and changes nothing; so does a link
  // that would close a loop (the parent lies in the child's subtree, or is the child).
  // False when nothing was linked.
  bool Link(int parentId, int childId, uint32_t parentAlignFlags, int insertBefore);
  // The object of the id; null when there is none.
  HudObject* GetObject(int id) const;
  // The object named "crosshair".
  HudObject* GetCrosshairObject() const;
  // The current mode's objects, updated in list order; then the objects that asked to
  // go once their fade cycle ended are deleted (replaced ones too).
  void Update(float dt, IAvatarContext* avatar);
  // The current mode's visible objects, in list order.
  void Draw();
  void SetMode(eHudMode mode) { m_mode = mode; }
  eHudMode GetMode() const { return m_mode; }
  // The ammunition objects of the weapon's kind (the design's table); nothing unless
  // the panel, ammunition and grenades objects all exist.
  void SetWeaponStatsFor(eWeaponStats kind);
  // Shows or hides the object of the id with its subtree; nothing when there is none.
  void SetObjectVisibility(int id, eHudShowHide showHide);
  // Every font and rich-text object, with its subtree.
  void SetTextObjectsVisibility(eHudShowHide showHide);
  // Deletes every object; the map and the lists are emptied.
  void ClearObjects();
  void Shutdown() { ClearObjects(); }

  int GetObjectCount() const { return static_cast<int>(m_objects.size()); }
  const std::vector<HudObject*>& GetList(eHudMode mode) const { return m_lists[mode]; }
  const std::map<int32_t, HudObject*>& GetObjects() const { return m_objects; }

 private:
  static HudObject* RootOf(HudObject* object);
  static bool InSubtree(const HudObject* root, const HudObject* object);
  static void Remove(std::vector<HudObject*>& list, const HudObject* object);
  void Forget(HudObject* object);
  void Show(HudObject* object, bool show);

  std::map<int32_t, HudObject*> m_objects;  // ordered by id as a signed number
  std::vector<HudObject*> m_lists[kModeCount];
  eHudMode m_mode = kModeNormal;
  std::vector<HudObject*> m_replaced;  // objects Add replaced under their id, freed with the rest
};
