/*
 * Turns the level's placed-character records into soldiers and player bodies. The property
 * callback passes each trigger to Take, which checks it, keeps it in a fixed array and enters
 * soldiers in the soldier constructor's definitions. Spawn later reads that array, so the records
 * have to be taken before it runs, and InitClass has to come before both, because a trigger that
 * arrives without a list is dropped silently. Reset deletes the body pairs alone and leaves the
 * records for the next Spawn; Shutdown empties the list as well.
 */
#include "script/services/PlacedCharacters.h"

#include "core/CRC32.h"
#include "core/Print.h"
#include "objects/CAvatarBodyPair.h"
#include "objects/CSoldierObject.h"
#include "objects/SoldierObjectFactory.h"
#include "objects/SpawnNpc.h"
#include "render/CCamera.h"
#include "scene/CScene.h"
#include "scene/CSimNodeFactory.h"
#include "scene/IAvatarContext.h"
#include "script/services/PlacedCharacterFields.h"
#include "scriptobjects/PropertyCreationCallbackObject.h"
#include "scriptobjects/TriggerObject.h"

namespace PlacedCharacters {
namespace {

using namespace PlacedCharacterField;

// The class a local player's body wears: its insignias; the team is not used.
constexpr int32_t kBodyClass = 0;
constexpr unsigned char kBodyTeam = 0;
// How far ahead of the avatar's eye its body aims.
constexpr float kAimDistance = 100.0f;

uint32_t TypeField() { return ZQ::CRC32::CalcString(NpcProperty::kType); }
uint32_t ParachuteField() { return ZQ::CRC32::CalcString(NpcProperty::kParachuteType); }

// Whether a record's role defines a soldier, made at level start or only when asked for.
bool IsSoldier(int32_t role) { return role == kRoleSoldier || role == kRoleSoldierDefinition; }

// A character's record: its trigger in the level's trigger table.
struct Placed {
  uint32_t nameId = 0;
  int32_t role = 0;
  // Borrowed from the trigger table: nothing here deletes it, so it must outlive the entry.
  TriggerObject* trigger = nullptr;
};

// The level's placed characters, taken from the trigger table when its triggers are
// created (at level start and at each restart, the same records again).
class Placements {
 public:
  // Checks come before the lookup, so a refused record leaves an earlier entry of the same name
  // untouched. An accepted one overwrites that entry, so of two records sharing a name the later
  // wins.
  void Take(TriggerObject* trigger) {
    const uint32_t nameId = ZQ::CRC32::CalcString(trigger->GetName());
    const int32_t role = trigger->GetProperty().GetInt(kRole);
    const char* wrong = nullptr;
    // The type is demanded of all three roles, since a player body uses it as its skin.
    if (role != kRoleSoldier && role != kRoleSoldierDefinition && role != kRolePlayerBody) wrong = "an unknown role";
    else if (trigger->GetProperty().GetEnum(TypeField()) == 0) wrong = "no character type";
    if (wrong != nullptr) {
      PRINT_string(PRINT_CHANNEL_ALERT, "PlacedCharacters: record %s has %s; not placed\n", trigger->GetName(), wrong);
      return;
    }
    // A restart hands the same records again: each takes its place anew.
    Placed* placed = Find(nameId);
    if (placed == nullptr) {
      // Only a new name needs a free slot: with 64 records held, a restart can still refresh all
      // 64.
      if (m_count >= kMaxPlaced) {
        PRINT_string(PRINT_CHANNEL_ALERT, "PlacedCharacters: record %s is beyond the %d a level places; skipped\n",
                     trigger->GetName(), kMaxPlaced);
        return;
      }
      placed = &m_placed[m_count++];
    }
    *placed = Placed{nameId, role, trigger};
    if (IsSoldier(role)) SoldierObjectFactory::Definitions()[nameId] = trigger;
  }

  // Takes the level's soldiers out of the soldier constructor's definitions.
  void Forget() {
    auto& definitions = SoldierObjectFactory::Definitions();
    for (int i = 0; i < m_count; ++i) {
      auto found = definitions.find(m_placed[i].nameId);
      // The entry goes only if it still points at this record's trigger; one since replaced under
      // the same name belongs to someone else and stays.
      if (found != definitions.end() && found->second == m_placed[i].trigger) definitions.erase(found);
    }
    // Old slots keep their stale pointers; the count alone marks them as unused.
    m_count = 0;
  }

  int Count() const { return m_count; }
  // No range check: callers keep the index below Count().
  const Placed& At(int index) const { return m_placed[index]; }

 private:
  Placed* Find(uint32_t nameId) {
    for (int i = 0; i < m_count; ++i) {
      if (m_placed[i].nameId == nameId) return &m_placed[i];
    }
    return nullptr;
  }

  Placed m_placed[kMaxPlaced];
  int m_count = 0;
};

// Made once and kept between levels; Shutdown empties it without deleting it.
Placements* g_reader = nullptr;
// Owned here, indexed by local player; null means no body.
CAvatarBodyPair* g_bodies[CScene::kMaxLocalPlayers] = {};

const Placed* FirstOfRole(int32_t role) {
  if (g_reader == nullptr) return nullptr;
  for (int i = 0; i < g_reader->Count(); ++i) {
    if (g_reader->At(i).role == role) return &g_reader->At(i);
  }
  return nullptr;
}

// Only the first body record taken counts, and its skin serves every local player. Slots already
// filled are passed over, so a second call without Reset makes no duplicates.
void MakeBodies() {
  const Placed* body = FirstOfRole(kRolePlayerBody);
  if (body == nullptr) return;
  const uint32_t skin = body->trigger->GetProperty().GetEnum(TypeField());
  for (int index = 0; index < CScene::g_scene.GetNumAvatars(); ++index) {
    SceneNode* avatar = CScene::g_scene.GetAvatar(index);
    // A multiplayer player carries bodies of its own.
    if (avatar == nullptr || avatar->GetRole() == SceneRole::MultiplayerPlayer || g_bodies[index] != nullptr) continue;
    auto* pair = new CAvatarBodyPair;
    // A pair that fails either test is deleted and its slot stays null, so a later Spawn tries
    // again.
    if (!pair->Alloc(kBodyClass, kBodyTeam, skin) || !pair->HasBothBodies()) {
      PRINT_string(PRINT_CHANNEL_ALERT, "PlacedCharacters: no avatar bodies of type %08X for player %d\n", skin, index);
      delete pair;
      continue;
    }
    pair->InitSkin(SceneNodeCast<IAvatarContext>(avatar), index);
    pair->Respawn();
    g_bodies[index] = pair;
  }
}

void MakeSoldiers(bool beginDrops) {
  if (g_reader == nullptr) return;
  for (int i = 0; i < g_reader->Count(); ++i) {
    const Placed& placed = g_reader->At(i);
    if (placed.role != kRoleSoldier) continue;
    // The constructor gets just the name id, which is why Take has to enter the trigger in the
    // definitions first.
    SceneNode* node = CSimNodeFactory::CreateSimNode(SoldierObjectFactory::kTypeId, placed.nameId);
    CSoldierObject* soldier = node != nullptr ? SceneNodeCast<CSoldierObject>(node) : nullptr;
    if (soldier == nullptr) continue;
    // A soldier placed with a parachute drops on it from where he is placed.
    if (beginDrops && placed.trigger->GetProperty().GetEnum(ParachuteField()) != 0) {
      soldier->TriggerScriptEvent(CSoldierObject::kDeployParachuteEvent, nullptr);
    }
  }
}

void TakePlacedCharacter(TriggerObject* trigger) {
  if (g_reader != nullptr) g_reader->Take(trigger);
}

// Built during static initialisation, before InitClass has made the list; the null test in
// TakePlacedCharacter covers a record handed over that early.
PropertyCreationCallbackObject s_placedCharacterProperty(kClassName, TakePlacedCharacter);

}  // namespace

void InitClass() {
  if (g_reader == nullptr) g_reader = new Placements;
}

void Spawn(bool restoringCheckpoint) {
  MakeBodies();
  MakeSoldiers(!restoringCheckpoint);
  // Gives the new bodies their matrix and aim at once instead of leaving them unplaced until the
  // next frame.
  Update();
}

void Update() {
  for (int index = 0; index < CScene::kMaxLocalPlayers; ++index) {
    CAvatarBodyPair* pair = g_bodies[index];
    // A slot without a pair also yields a null avatar, so the one test below covers both cases.
    SceneNode* avatar = pair != nullptr ? CScene::g_scene.GetAvatar(index) : nullptr;
    if (avatar == nullptr) continue;
    pair->SetAvatarTMLocalToWorld(avatar->GetTMLocalToWorld());
    CVector3 front;
    avatar->GetForward(front);
    const CCamera* camera = CScene::g_scene.GetCamera(index);
    const CVector3 eye = camera != nullptr ? camera->GetPosition() : avatar->GetPosition();
    // With the eye at (0, 2, 0) and a front of (0, 0, 1) the target is (0, 2, 100). Without a
    // camera the avatar's own position stands in for the eye.
    pair->SetAimTarget(eye + front * kAimDistance);
  }
}

void Reset() {
  // Taken by reference so that the slot itself is cleared: a stale pointer would be used by Update
  // and would keep MakeBodies from filling the slot.
  for (CAvatarBodyPair*& pair : g_bodies) {
    delete pair;
    pair = nullptr;
  }
}

void Shutdown() {
  Reset();
  if (g_reader != nullptr) g_reader->Forget();
}

int GetNumPlaced() { return g_reader != nullptr ? g_reader->Count() : 0; }

// A player body's record is passed over even when its name matches.
const TriggerObject* FindSoldierTrigger(uint32_t nameId) {
  if (g_reader == nullptr) return nullptr;
  for (int i = 0; i < g_reader->Count(); ++i) {
    if (IsSoldier(g_reader->At(i).role) && g_reader->At(i).nameId == nameId) return g_reader->At(i).trigger;
  }
  return nullptr;
}

CAvatarBodyPair* GetPlayerBody(int playerIndex) {
  return playerIndex >= 0 && playerIndex < CScene::kMaxLocalPlayers ? g_bodies[playerIndex] : nullptr;
}

}  // namespace PlacedCharacters
