/*
 * Owns a layer's objects through an id map and keeps, for each mode, a list of the top-level ones.
 * Add fills both; Link then moves a child out of the lists and under its parent, so both objects
 * must have been added first. Update and Draw walk only the current mode's list, while deletion
 * looks at every owned object. The lists, parents and children hold plain pointers, so an object
 * must be taken out of all of them before it is freed.
 */
#include "ui/hud/HudManager.h"

#include <algorithm>

#include "core/CRC32.h"
#include "core/Print.h"
#include "ui/hud/Meters.h"

namespace {

void PrintLinkFailure(int id) {
  PRINT_string(PRINT_CHANNEL_ALERT, "!!!\n!!!HUD Object with CRC of 0x%x failed to link!\n!!!\n",
               static_cast<unsigned>(id));
}

}  // namespace

HudManager::~HudManager() { ClearObjects(); }

void HudManager::Add(HudObject* object, eHudMode mode) {
  // A refused object is not stored, so it does not become the manager's to delete.
  if (object == nullptr || mode < 0 || mode >= kModeCount) return;
  HudObject*& stored = m_objects[object->m_crc];
  // The object replaced stays in its lists, as the layout left it; the manager still
  // frees it with the rest.
  if (stored != nullptr && stored != object) m_replaced.push_back(stored);
  stored = object;
  // The same object may be added for several modes: the map entry stays as it is and each list
  // holds it once, so it is not updated twice in a frame.
  std::vector<HudObject*>& list = m_lists[mode];
  if (std::find(list.begin(), list.end(), object) == list.end()) list.push_back(object);
}

// The climb ends because Link refuses loops.
HudObject* HudManager::RootOf(HudObject* object) {
  while (object->m_pParent != nullptr) object = object->m_pParent;
  return object;
}

// Searches depth first and counts the root as part of its own tree, which is how Link also refuses
// to put an object under itself.
bool HudManager::InSubtree(const HudObject* root, const HudObject* object) {
  if (root == object) return true;
  for (const HudObject* child : root->m_children) {
    if (InSubtree(child, object)) return true;
  }
  return false;
}

void HudManager::Remove(std::vector<HudObject*>& list, const HudObject* object) {
  list.erase(std::remove(list.begin(), list.end(), object), list.end());
}

bool HudManager::Link(int parentId, int childId, uint32_t parentAlignFlags, int insertBefore) {
  HudObject* parent = GetObject(parentId);
  HudObject* child = GetObject(childId);
  if (parent == nullptr) PrintLinkFailure(parentId);
  if (child == nullptr) PrintLinkFailure(childId);
  if (parent == nullptr || child == nullptr) return false;
  // A parent inside the child's own tree would close a loop that the updates and
  // draws would walk without end.
  if (InSubtree(child, parent)) {
    PRINT_string(PRINT_CHANNEL_ALERT, "HUD: linking 0x%x under 0x%x would make a loop; not linked\n",
                 static_cast<unsigned>(childId), static_cast<unsigned>(parentId));
    return false;
  }
  HudObject* root = RootOf(parent);
  // Only lists that hold the child change. If the child is in lists 0 and 2 and the root only in
  // 0, the root is appended to list 2 and the child leaves both. The root goes to the end, not to
  // the child's old position, which affects drawing order.
  for (std::vector<HudObject*>& list : m_lists) {
    if (std::find(list.begin(), list.end(), child) == list.end()) continue;
    if (std::find(list.begin(), list.end(), root) == list.end()) list.push_back(root);
    Remove(list, child);
  }
  if (child->m_pParent != nullptr) {
    Remove(child->m_pParent->m_children, child);
    child->m_pParent = nullptr;
    child->m_parentAlignFlags = 0;
  }
  std::vector<HudObject*>& children = parent->m_children;
  if (insertBefore != 0) {
    const auto before = std::find_if(children.begin(), children.end(),
                                     [&](const HudObject* sibling) { return sibling->m_crc == insertBefore; });
    // Without a sibling of that id the child stays out of the parent's list.
    if (before != children.end()) children.insert(before, child);
  } else {
    children.push_back(child);
  }
  child->m_pParent = parent;
  child->m_parentAlignFlags = parentAlignFlags;
  return true;
}

HudObject* HudManager::GetObject(int id) const {
  const auto found = m_objects.find(id);
  return found != m_objects.end() ? found->second : nullptr;
}

HudObject* HudManager::GetCrosshairObject() const { return GetObject(static_cast<int>(ZQ::CRC32::CalcString("crosshair"))); }

void HudManager::Update(float dt, IAvatarContext* avatar) {
  std::vector<HudObject*>& list = m_lists[m_mode];
  // After an erase the next object has moved into this index, so the index stays. The object is
  // only dropped from the list here; the loops below delete it, and they also reach objects of
  // other modes and linked children.
  for (size_t index = 0; index < list.size();) {
    HudObject* object = list[index];
    object->Update(dt, avatar);
    if (object->m_bDeleteWhenFaded && !object->m_bFadeCycleActive) {
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
      continue;
    }
    ++index;
  }
  for (auto entry = m_objects.begin(); entry != m_objects.end();) {
    HudObject* object = entry->second;
    if (!object->m_bDeleteWhenFaded || object->m_bFadeCycleActive) {
      ++entry;
      continue;
    }
    // Forget needs the object alive to reach its parent and children, so it comes before the
    // delete. The erase returns the next entry, which keeps the walk valid.
    Forget(object);
    entry = m_objects.erase(entry);
    delete object;
  }
  for (auto entry = m_replaced.begin(); entry != m_replaced.end();) {
    HudObject* object = *entry;
    if (!object->m_bDeleteWhenFaded || object->m_bFadeCycleActive) {
      ++entry;
      continue;
    }
    Forget(object);
    entry = m_replaced.erase(entry);
    delete object;
  }
}

// An object about to be deleted leaves every list and tree it is in, so nothing keeps
// a pointer to it.
void HudManager::Forget(HudObject* object) {
  for (std::vector<HudObject*>& list : m_lists) Remove(list, object);
  if (object->m_pParent != nullptr) Remove(object->m_pParent->m_children, object);
  // The children remain owned and findable by id, but they lose their parent and are not put into
  // a mode list here.
  for (HudObject* child : object->m_children) {
    child->m_pParent = nullptr;
    child->m_parentAlignFlags = 0;
  }
  object->m_pParent = nullptr;
  object->m_children.clear();
}

void HudManager::Draw() {
  const std::vector<HudObject*>& list = m_lists[m_mode];
  for (size_t index = 0; index < list.size(); ++index) {
    HudObject* object = list[index];
    if (object->m_bVisible) object->Draw();
  }
}

void HudManager::Show(HudObject* object, bool show) {
  if (object != nullptr) object->SetVisibility(show, HudObject::kWithChildren);
}

void HudManager::SetWeaponStatsFor(eWeaponStats kind) {
  HudObject* panel = GetObject(static_cast<int>(kWeaponStatsPanelId));
  HudObject* ammo = GetObject(static_cast<int>(kAmmoObjectId));
  HudObject* grenades = GetObject(static_cast<int>(kGrenadesObjectId));
  // Checked before anything changes, so a layer lacking one of the three is not left half
  // switched. The frame and the meter are optional.
  if (panel == nullptr || ammo == nullptr || grenades == nullptr) return;
  HudObject* frame = GetObject(static_cast<int>(kWeaponStatsFrameId));
  HudObject* overheat = GetObject(static_cast<int>(kOverheatMeterId));
  // Null both when no object has the id and when the object is of another type.
  hud::OverheatMeter* meter = dynamic_cast<hud::OverheatMeter*>(overheat);
  switch (kind) {
    case kWeaponAmmo:
      Show(grenades, true);
      Show(panel, true);
      Show(ammo, true);
      if (meter != nullptr) meter->SetVisibility(false);
      Show(frame, true);
      return;
    case kWeaponOverheat:
      // The panel is not touched for this kind and keeps the visibility it had.
      Show(grenades, false);
      Show(ammo, false);
      if (meter != nullptr) meter->SetVisibility(true);
      Show(frame, false);
      return;
    case kWeaponGrenadesOnly:
      Show(grenades, true);
      Show(panel, false);
      Show(ammo, false);
      if (meter != nullptr) meter->SetVisibility(false);
      Show(frame, true);
      return;
  }
}

void HudManager::SetObjectVisibility(int id, eHudShowHide showHide) { Show(GetObject(id), showHide == kShow); }

void HudManager::SetTextObjectsVisibility(eHudShowHide showHide) {
  for (const auto& [id, object] : m_objects) {
    if (object->AsFontObject() != nullptr || object->AsRichTextObject() != nullptr) Show(object, showHide == kShow);
  }
}

void HudManager::ClearObjects() {
  for (std::vector<HudObject*>& list : m_lists) list.clear();
  // The members are emptied before any delete, so a lookup made during a destructor finds nothing
  // instead of a freed object.
  std::map<int32_t, HudObject*> objects;
  objects.swap(m_objects);
  std::vector<HudObject*> replaced;
  replaced.swap(m_replaced);
  // Links between the objects are dropped first: no destructor walks a freed object.
  for (const auto& [id, object] : objects) {
    object->m_pParent = nullptr;
    object->m_children.clear();
  }
  for (HudObject* object : replaced) {
    object->m_pParent = nullptr;
    object->m_children.clear();
  }
  for (const auto& [id, object] : objects) delete object;
  for (HudObject* object : replaced) delete object;
}
