#pragma once
// The shadow manager: one instance, made empty on first use. It records which
// animated object (its scene node: a projector's owner) casts the shadow of each of a
// view's projector passes over the level's compartments; nothing reads the record
// back.

class SceneNode;
class CDrawContext;

class CShadowManager {
 public:
  // One caster per projector pass.
  static constexpr int kCasterSlots = 5;

  // Creates the instance on first use and runs its Init; never null.
  static CShadowManager* GetSingleton();
  // Nothing to set up.
  void Init() {}
  // Every caster slot empty (the scene's shadow set-up of each view).
  static void Clear();
  // Keeps the caster of pass `slot` + 1; slots outside 0 to 4 are ignored.
  static void Set(int slot, SceneNode* caster);
  static SceneNode* GetCaster(int slot);
  // Shadows are drawn by the projector passes themselves.
  static void DrawShadows(CDrawContext&) {}

 private:
  static SceneNode* m_shadow_casters[kCasterSlots];
};
