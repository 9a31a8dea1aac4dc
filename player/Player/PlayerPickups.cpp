// Items lying in the world that the player picks up: the per-physics-update pass over
// the pickups the player overlaps (five a pass, in rotation, each seen along a clear
// ray), one contact with a pickup, and what each pickup kind gives with its message
// and sound (cartridges and dropped weapons in their own files).
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/GameTicks.h"
#include "core/MathFun.h"
#include "core/StringTable.h"
#include "game/CGameSettings.h"
#include "game/Services.h"
#include "objects/CSAEntry.h"
#include "objects/CStaticObject.h"
#include "objects/DumpObjects.h"
#include "objects/StaticObjectFactory.h"
#include "player/Player/ContextSound.h"
#include "player/Player/PickupTexts.h"
#include "player/Player/Player.h"
#include "player/interfaces/PlayerSteps.h"
#include "player/tuning/PlayerTuning.h"
#include "render/CCamera.h"
#include "scene/CBullet.h"
#include "scene/CCollision.h"
#include "scene/CollisionGroups.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/BSUtil.h"
#include "world/HavokBase.h"

namespace {

// Pickup kinds.
constexpr int32_t kPickupCanteen = 1;
constexpr int32_t kPickupMedkit = 2;
constexpr int32_t kPickupAmmunition = 3;
constexpr int32_t kPickupDocument = 5;
// The event a pickup's owner script hears when the player takes it.
constexpr int kEventPickedUp = static_cast<int>(ScriptMessage::kPickedUp);
// Prompt types the pass refreshes: the swap and kick prompts and the pickup notices.
constexpr int32_t kPassPromptTypes[] = {9, 10, 13, 16, 19};
// The rays to a pickup: single player and multiplayer.
constexpr uint32_t kPickupRaySinglePlayer = 0x4005;
constexpr uint32_t kPickupRayMultiplayer = 0x4006;
// Heights of the ray to a pickup: just above its base, raised for the kinds that stand
// tall (7, 9 and 10, the flags), within 2 above the player's feet.
constexpr float kPickupRayHeight = 0.05f;
constexpr float kTallPickupRayHeight = 1.0f;
constexpr float kPickupRayReach = 2.0f;

// Message ids of the string table and their fallbacks.
constexpr uint32_t kTextCanteenTaken = 0xFE1AA41A;
constexpr uint32_t kTextHealthFull = 0x70BCBAA4;
constexpr uint32_t kTextMedkitTaken = 0x135D11F0;
constexpr uint32_t kTextMedkitsFull = 0x9C7D3E09;
constexpr uint32_t kTextDocumentBody = 0x5F75BF15;
constexpr const char* kFallbackCanteenTaken = "zzzCanteen picked up";
constexpr const char* kFallbackHealthFull = "zzzHealth Full!";
constexpr const char* kFallbackMedkitsFull = "zzzMedkits Full!";
constexpr const char* kFallbackDocumentTitle = "zzzOSS Objective Complete";
constexpr const char* kFallbackDocumentBody = "zzzDocument Found";
// The notices of the special-text HUD object.
constexpr uint32_t kNoticeDocument = 0xAA63A1F7;
constexpr uint32_t kNoticeMedkit = CSAEntry::kMedkitPromptIcon;
constexpr float kNoticeSeconds = 2.0f;
constexpr int32_t kMedkitIcon = 2;
constexpr int32_t kMessageType = 0;

uint32_t PlayerBit(int playerIndex) { return playerIndex >= 0 && playerIndex < 32 ? 1u << playerIndex : 0u; }

}  // namespace

void Player::ShowTextMessage(uint32_t textId, const char* fallback, bool idWhenFound) {
  CCamera* camera = GetCamera();
  if (camera == nullptr) return;
  const char* text = System::StringTable::Find(textId);
  if (text == nullptr && fallback == nullptr) return;
  const auto showMessage = kestrel::player::g_steps.showMessage;
  if (showMessage == nullptr) return;
  showMessage(*camera, kMessageType, text != nullptr ? text : fallback, text != nullptr && idWhenFound ? textId : 0u);
}

namespace {

void ShowNotice(Player& player, const char* title, const char* body, uint32_t id, int32_t icon) {
  CCamera* camera = player.GetCamera();
  if (camera != nullptr && kestrel::player::g_steps.showNotice != nullptr) {
    kestrel::player::g_steps.showNotice(*camera, title, body, id, kNoticeSeconds, icon);
  }
}

// Nothing of the world lies between the player and the pickup at the height.
bool ClearTo(const Player& player, const CVector3& target, float height, uint32_t ray) {
  const CVector3 at = player.GetPosition();
  const float z = std::clamp(height, at.z, at.z + kPickupRayReach);
  return !Physics::CastNodeRay(CVector3(at.x, at.y, z), CVector3(target.x, target.y, height), ray).hit;
}

}  // namespace

void Player::OnCollision(const CCollision& collision) {
  SceneNode* other = collision.m_first != this ? collision.m_first : collision.m_second;
  if (other == nullptr || other->GetCollisionId() != CLSN_ID_PICKUP) return;
  if (CStaticObject* object = SceneNodeCast<CStaticObject>(other)) HitPickup(object);
}

void Player::HitPickup(CStaticObject* object) {
  if (m_dying) return;
  CDumpObjectContainer& container = CDumpObjectContainer::GetSingleton();
  if (container.GetFirstDumpObject() == nullptr) return;
  PickupInfo info;
  DumpObject* dump = HitDumpObject(object, &info);
  if (dump == nullptr) return;
  dump->collisionFlags |= PlayerBit(m_playerIndex);
  if (!HandleHitPickup(object, info, dump)) return;
  if (dump->owner != nullptr) BSObjectTriggerEvent(dump->owner, kEventPickedUp, nullptr, nullptr);
  MarkDumpObjectForDestruction(dump);
}

bool Player::HandleHitPickup(CStaticObject* object, const PickupInfo& info, DumpObject* dump) {
  const bool newContact = dump == nullptr || (dump->collisionState & PlayerBit(m_playerIndex)) == 0;
  switch (info.kind) {
    case kPickupCanteen: {
      if (ModifyHealth(static_cast<float>(info.amount) * m_health.GetMaximum() / 100.0f)) {
        PlaySound(ContextSound::kCanteen);
        ShowTextMessage(kTextCanteenTaken, kFallbackCanteenTaken, false);
        return true;
      }
      if (newContact) ShowTextMessage(kTextHealthFull, kFallbackHealthFull, true);
      return false;
    }
    case kPickupMedkit: {
      const int maximum = std::max(0, static_cast<int>(g_playerTuning.maximumCarriedItems));
      if (m_medkitCount < maximum) {
        m_medkitCount = std::clamp(m_medkitCount + 1, 0, maximum);
        PlaySound(ContextSound::kMedkit);
        if (const char* text = System::StringTable::Find(kTextMedkitTaken)) {
          ShowNotice(*this, text, "", kNoticeMedkit, kMedkitIcon);
        }
        return true;
      }
      if (newContact) ShowTextMessage(kTextMedkitsFull, kFallbackMedkitsFull, false);
      return false;
    }
    case kPickupAmmunition:
    case StaticObjectFactory::kPickupGrenades: return HitAmmoPickup(object, info, newContact);
    case StaticObjectFactory::kPickupWeapon: return HitDroppedWeapon(object, info, dump, newContact);
    case kPickupDocument: {
      const char* title = System::StringTable::Find(PickupText::kDocumentTitle);
      const char* body = System::StringTable::Find(kTextDocumentBody);
      if (title == nullptr || body == nullptr) {
        title = kFallbackDocumentTitle;
        body = kFallbackDocumentBody;
      }
      ShowNotice(*this, title, body, kNoticeDocument, 0);
      PlaySound(ContextSound::kDocument);
      return true;
    }
    default: return false;
  }
}

// The pickups and thrown bullets the player's body overlaps: those still overlapping
// keep their place in the lists, new ones join at the end. While the level restarts
// (game-loop state 1) or its end is being saved (state 4) the lists stand as they are.
// A node is listed once however many of its bodies overlap: the pass takes a pickup
// once.
void Player::UpdateOverlapLists() {
  constexpr int32_t kLoopRestarting = 1;
  constexpr int32_t kLoopSavingLevelEnd = 4;
  const auto loopState = kestrel::game::g_services.gameLoopState;
  const int32_t state = loopState != nullptr ? loopState() : 0;
  if (state == kLoopRestarting || state == kLoopSavingLevelEnd) return;
  class Overlaps : public Physics::BoxOverlapVisitor {
   public:
    void VisitNode(SceneNode& node, const CVector3&) override {
      const uint32_t id = node.GetCollisionId();
      if (id == CLSN_ID_PICKUP) {
        Add(node, pickups, numPickups);
      } else if (id >= CLSN_ID_PLAYER_THROWN && id <= CLSN_ID_ALLIED_THROWN) {
        Add(node, thrown, numThrown);
      }
    }
    SceneNode* pickups[kMaxOverlaps] = {};
    int numPickups = 0;
    SceneNode* thrown[kMaxOverlaps] = {};
    int numThrown = 0;

   private:
    static void Add(SceneNode& node, SceneNode** seen, int& count) {
      if (count < kMaxOverlaps) seen[count++] = &node;
    }
  };
  Overlaps overlaps;
  const CVector3 at = GetPosition();
  const float top = kEyeHeights[m_stance < kStanceDead ? m_stance : kStanceStanding] + kCapsuleRadius;
  Physics::VisitNodesInBox(at - CVector3(kCapsuleRadius, kCapsuleRadius, 0.0f),
                           at + CVector3(kCapsuleRadius, kCapsuleRadius, top), CLSN_ID_PLAYER, overlaps);
  MergeOverlaps(m_pickupOverlaps, m_numPickupOverlaps, overlaps.pickups, overlaps.numPickups);
  MergeOverlaps(m_thrownOverlaps, m_numThrownOverlaps, overlaps.thrown, overlaps.numThrown);
}

void Player::MergeOverlaps(WeakPtr<SceneNode, 8>* list, int& count, SceneNode* const* seen, int numSeen) {
  // Entries that left (or whose node went) are unlinked, keeping the order.
  int kept = 0;
  for (int i = 0; i < count; ++i) {
    SceneNode* node = list[i].Get();
    if (node == nullptr || std::find(seen, seen + numSeen, node) == seen + numSeen) continue;
    list[kept++] = node;
  }
  for (int i = kept; i < count; ++i) list[i] = nullptr;
  count = kept;
  for (int i = 0; i < numSeen && count < kMaxOverlaps; ++i) {
    bool known = false;
    for (int j = 0; j < count && !known; ++j) known = list[j].Get() == seen[i];
    if (!known) list[count++] = seen[i];
  }
}

void Player::HandleSpecialObjectCollision() {
  for (int32_t type : kPassPromptTypes) m_prompts.DirtyAllEntries(type);
  const uint32_t primary = m_inventory.GetPrimary() != nullptr ? m_inventory.GetPrimary()->GetDefinitionCrc() : 0u;
  const uint32_t secondary = m_inventory.GetSecondary() != nullptr ? m_inventory.GetSecondary()->GetDefinitionCrc() : 0u;
  const uint32_t key = primary | secondary;
  CDumpObjectContainer& container = CDumpObjectContainer::GetSingleton();
  container.UpdateDumpObjectFlags(key != m_cachedWeaponKey, primary, secondary);
  m_cachedWeaponKey = key;
  const uint32_t ray = g_GameSettings.IsMultiplayer() ? kPickupRayMultiplayer : kPickupRaySinglePlayer;
  UpdateOverlapLists();
  // At most five pickups a pass: all of five or fewer, else five from the saved index.
  int first = 0;
  if (m_numPickupOverlaps > kPickupsPerPass) {
    first = m_pickupRotationIndex < m_numPickupOverlaps ? m_pickupRotationIndex : 0;
  }
  const int visits = std::min(m_numPickupOverlaps, kPickupsPerPass);
  for (int n = 0; n < visits; ++n) {
    const int index = (first + n) % m_numPickupOverlaps;
    CStaticObject* object = m_pickupOverlaps[index].Get() != nullptr ? SceneNodeCast<CStaticObject>(m_pickupOverlaps[index].Get()) : nullptr;
    if (object == nullptr) continue;
    const CVector3 position = object->GetPosition();
    float height = position.z + kPickupRayHeight;
    bool secondTry = false;
    PickupInfo info;
    if (container.GetFirstDumpObject() != nullptr && HitDumpObject(object, &info) != nullptr &&
        (info.kind == 7 || info.kind == 9 || info.kind == 10)) {
      height += kTallPickupRayHeight;
      secondTry = true;
    }
    if (ClearTo(*this, position, height, ray) ||
        (secondTry && ClearTo(*this, position, position.z + kPickupRayHeight, ray))) {
      HitPickup(object);
    }
  }
  if (m_numPickupOverlaps > kPickupsPerPass) m_pickupRotationIndex = (first + visits) % m_numPickupOverlaps;
  for (int i = 0; i < m_numThrownOverlaps; ++i) {
    SceneNode* node = m_thrownOverlaps[i].Get();
    if (node == nullptr) continue;
    const CVector3 position = node->GetPosition();
    CBullet* bullet = node->AsBullet();
    CThrownBullet* thrown = bullet != nullptr ? bullet->AsThrown() : nullptr;
    if (thrown != nullptr && ClearTo(*this, position, position.z + kPickupRayHeight, ray)) HitGrenade(thrown);
  }
  container.RecordLastCollisionState(m_playerIndex);
  for (int32_t type : kPassPromptTypes) m_prompts.RemoveDirtyEntries(type);
}

void Player::HandleKickGrenadeCSA(const CSAEntry* entry) {
  constexpr float kStillSpeed = 0.05f;  // units a frame
  SceneNode* owner = entry != nullptr ? entry->GetOwner() : nullptr;
  CBullet* bullet = owner != nullptr ? owner->AsBullet() : nullptr;
  CThrownBullet* grenade = bullet != nullptr ? bullet->AsThrown() : nullptr;
  if (grenade == nullptr || !(bullet->GetVelocity().Length() < kStillSpeed)) return;
  RemoveCSA(entry->id);
  CVector3 heading;
  GetForward(heading);
  heading.z = 0.0f;
  if (heading.LengthSquared() > 0.0f) heading.SetLength(1.0f);
  const float angle = kestrel::core::DegreesToRadians(g_playerTuning.kickGrenadeLaunchAngle);
  const float speed = g_playerTuning.kickGrenadeSpeed * (1.0f / kTicksPerSecond);
  CVector3 velocity = heading * (speed * std::cos(angle));
  velocity.z = speed * std::sin(angle);
  bullet->SetVelocity(velocity);
  PlaySound(ContextSound::kGrenadeKicked);
}
