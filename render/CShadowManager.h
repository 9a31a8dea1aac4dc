#pragma once
// The shadow manager: one instance, made empty on first use. It records which
// animated object casts the shadow of each of the five projector passes a compartment
// may take; the scene's draw clears the record for every view.

class CAnimObject;
class CDrawContext;

class CShadowManager {
 public:
  static constexpr int kMaxCasters = 5;

  // Creates the instance on first use and runs its Init; never null.
  static CShadowManager* GetSingleton();
  // Nothing to set up.
  void Init() {}
  // Every caster slot empty.
  void Clear();
  // The caster of a projector pass; slots outside 0 to 4 are ignored.
  void Set(int slot, CAnimObject* caster);
  CAnimObject* GetCaster(int slot) const;
  // The casters' own shadows are drawn by their projectors: nothing to add here.
  void DrawShadows(CDrawContext&) {}

 private:
  CAnimObject* m_shadow_casters[kMaxCasters] = {};
};
