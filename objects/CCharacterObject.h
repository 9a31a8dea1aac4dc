#pragma once
// Character objects: animated objects that carry up to eight objects (weapons, flags,
// helmets) at named joints of their skeleton, fade out as a whole, know the ground
// their physical proxy stands on, may leave a dump object behind when they fade away
// and show an optional team-marker sprite. The base of the multiplayer avatar body.
// Main thread only.

#include <cstdint>

#include "core/CMatrix.h"
#include "effects/CSpriteRenderNode.h"
#include "game/SPlayerProfile.h"
#include "objects/CAnimObject.h"
#include "render/CObjectFadeManager.h"

class CLight;
class CSprite;
class CStaticObject;
namespace Physics::Character {
class Proxy;
}

// One carried object: where it hangs and how its own attach point is aligned.
struct CharacterAttachSlot {
  static constexpr uint8_t kOffsetValid = 0x40;

  CStaticObject* object = nullptr;  // not owned; null: slot free
  const CMatrix* attachPoint = nullptr;  // the joint's model-space matrix in the skeleton
  CMatrix offset{true};  // the inverse of the object's own attach-point matrix
  uint32_t nameCrc = 0;  // CRC-32 of the attach-point name; 0: slot free
  uint8_t flags = 0;
};

class CCharacterObject : public CAnimObject {
 public:
  static constexpr int kNumAttachSlots = 8;
  // CRC-32 of "JO_helmet": a helmet carried there goes with the character.
  static constexpr uint32_t kHelmetJoint = 0x43FD9B2D;
  // The cheat that hides every team marker.
  static constexpr int kHideTeamSpritesCheat = SCheatFlags::kInvisibleSoldiers;
  static constexpr float kFadeOutStartFraction = 0.5f;

  // Start-up and level restart keep no state of their own.
  static void InitClass();
  static void ResetCharObj();
  // Level start: no team sprites; level end: frees those that exist.
  static void Startup();
  static void Shutdown();
  // The Axis or the Allied team sprite, made on first use over the level data's shape
  // file of that side; null when the level has none or it holds no sound image.
  static CSprite* SideSprite(bool axis);
  static CSprite* m_pAlliedTeamSprite;
  static CSprite* m_pAxisTeamSprite;

  CCharacterObject();
  // Frees the proxy, marks a carried helmet for destruction.
  ~CCharacterObject() override;

  // The animated object's Init, empty slots, the marker sprite node bound to the
  // Allied team sprite, aiming and head tracking initialised.
  void Init() override;
  void BeginUpdate(float dt) override;
  void PostUpdate(float dt) override;
  void SetCollisionId(uint32_t id) override;
  void EnterLightVolume(unsigned short id) override;
  void ExitLightVolume(unsigned short id) override;
  float FadeValue() const override { return m_fadeManager.FadeValue(); }
  void FadeOut(float seconds) override { m_fadeManager.StartFadeOut(seconds, kFadeOutStartFraction); }

  // Hangs the object at the named joint; with a non-zero id the object's own attach
  // point of that id is put on the joint. False (nothing changed) for a null object,
  // one without a loaded mesh, a joint already carrying an object, eight slots in use
  // or a joint the skeleton lacks.
  bool AttachObject(CStaticObject* object, const char* attachPoint, int objectAttachPoint) override;
  // Creates a static object of the type and attaches it; false when none is made or
  // the attachment is refused (the object made is then given back).
  virtual bool AttachObject(int staticObjectType, const char* attachPoint, int objectAttachPoint);
  // Takes the object off the named joint, leaving it under the scene root where it
  // is; answers it (null when the slot is unknown or held nothing).
  virtual CStaticObject* DetachCarried(const char* attachPoint);
  bool DetachObject(const char* attachPoint) override { return DetachCarried(attachPoint) != nullptr; }
  // The slot index carrying the name, -1 when none.
  int GetAttachPoint(const char* attachPoint) const;
  const CharacterAttachSlot& GetAttachSlot(int index) const { return m_attachSlots[index]; }

  // Places the light once at the character, moved by the offset in its own axes.
  void SetAttachedLight(CLight* light, const CVector3& offset);
  virtual void DropDumpObject();
  virtual void RemoveAndDestroyWeapons() {}
  virtual CVector3 GetVectorValue(const char*) const { return CVector3(0.0f, 0.0f, 0.0f); }

  // The physical proxy (owned); none unless a subclass gives one.
  void SetProxy(Physics::Character::Proxy* proxy) { m_pProxy = proxy; }
  Physics::Character::Proxy* GetProxy() const { return m_pProxy; }
  void DeInitCollision();
  CObjectFadeManager& GetFadeManager() { return m_fadeManager; }
  CSpriteRenderNode& GetTeamSprite() { return m_teamSprite; }
  void ShowTeamSprite(bool show) { m_showTeamSprite = show ? 1 : 0; }
  void SetDumpObjectType(uint32_t type) { m_dumpObjectType = type; }

 protected:
  CharacterAttachSlot m_attachSlots[kNumAttachSlots];

 private:
  void PlaceAttachedObjects();

  CObjectFadeManager m_fadeManager;
  CSpriteRenderNode m_teamSprite;
  uint8_t m_showTeamSprite = 0;
  uint32_t m_dumpObjectType = 0;
  uint8_t m_fadeHandled = 0;
  Physics::Character::Proxy* m_pProxy = nullptr;
};
