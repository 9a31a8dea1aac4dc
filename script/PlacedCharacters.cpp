/*
 * Reads placed character records from the level stream and turns them into soldiers and player
 * bodies. The reader fills one slot per record and keeps it only if EndResource accepts it; an
 * accepted soldier's trigger is also entered in the factory's definitions. Spawn then makes the
 * bodies and soldiers from the kept records, and Update keeps each body on its avatar. Reset drops
 * the bodies but keeps the records, while Shutdown forgets both.
 */
#include "script/PlacedCharacters.h"

#include <cstring>

#include "core/CMatrix.h"
#include "core/CRC32.h"
#include "core/Print.h"
#include "core/ResourceManager.h"
#include "objects/CAvatarBodyPair.h"
#include "objects/CSoldierObject.h"
#include "objects/SoldierObjectFactory.h"
#include "objects/SpawnNpc.h"
#include "scene/IAvatarContext.h"
#include "render/CCamera.h"
#include "scene/CScene.h"
#include "scene/CSimNodeFactory.h"
#include "script/PlacedCharacterFields.h"
#include "scriptobjects/TriggerObject.h"

// Floats of the level's records are finite numbers, or refused where they are read.
using Vantor::ResourceManager::ReadFiniteFloat;

namespace PlacedCharacters {
namespace {

namespace RM = Vantor::ResourceManager;
using namespace PlacedCharacterField;

// The class a local player's body wears: its insignias; the team is not used.
constexpr int32_t kBodyClass = 0;
constexpr unsigned char kBodyTeam = 0;
// How far ahead of the avatar's eye its body aims.
constexpr float kAimDistance = 100.0f;

// The property id is the CRC of its name, the same value the record uses as field id, so a
// property stored by ProcessField is found again here.
uint32_t TypeField() { return ZQ::CRC32::CalcString(NpcProperty::kType); }
uint32_t ParachuteField() { return ZQ::CRC32::CalcString(NpcProperty::kParachuteType); }

// One record as read. The trigger lives inside the slot, and the factory's definitions point at
// it, so an accepted slot must stay in place until Forget.
struct Placed {
  uint32_t nameId = 0;
  int32_t role = 0;
  bool hasPosition = false;
  float position[3] = {};
  float heading = 0.0f;
  TriggerObject trigger;
};

class Reader : public RM::Handler {
 public:
  // A level's records may come in more than one stream; the level's end forgets them.
  void Notify(const RM::Id&, const RM::NotifyParams&) override {}

  bool BeginResource(const RM::Id&, int resource) override {
    // Cleared first, so that the fields and the end of a refused record are ignored instead of
    // changing the previous one.
    m_current = nullptr;
    if (m_count >= kMaxPlaced) {
      PRINT_string(PRINT_CHANNEL_ALERT, "PlacedCharacters: record %08X is beyond the %d a level places; skipped\n",
                   static_cast<uint32_t>(resource), kMaxPlaced);
      return false;
    }
    // The slot just past the accepted ones is reused until a record is accepted. Nothing points
    // into it yet, so wiping it is harmless, and it removes what a rejected record left.
    m_current = &m_placed[m_count];
    *m_current = Placed{};
    m_current->nameId = static_cast<uint32_t>(resource);
    return true;
  }

  void ProcessField(const RM::Id&, int, const RM::Field& field) override {
    if (m_current == nullptr) return;
    // Whole words only: a field of 3 bytes gives 0 and is skipped, while one of 8 bytes gives 2
    // but only its first word is stored.
    const uint32_t words = field.GetSize() / 4;
    switch (field.GetID()) {
      case kRole: m_current->role = field.GetInt32(0); return;
      case kPosition:
        // A failed read leaves hasPosition false, which later refuses a soldier but not a player
        // body.
        m_current->hasPosition = Vantor::ResourceManager::ReadFinitePoint(field, "PlacedCharacter", m_current->position);
        return;
      case kHeading: ReadFiniteFloat(field, "PlacedCharacter", m_current->heading); return;
      default:
        // Every other one-word field is a property of the placed object.
        if (words >= 1 && !m_current->trigger.GetProperty().SetInt(field.GetID(), field.GetInt32(0))) {
          PRINT_string(PRINT_CHANNEL_ALERT, "PlacedCharacters: record %08X has more properties than it keeps\n",
                       m_current->nameId);
        }
        return;
    }
  }

  // Checks the finished record and accepts it by advancing m_count. Only the first fault found is
  // reported, and a refused record leaves its slot to the next one.
  void EndResource(const RM::Id&, int) override {
    Placed* placed = m_current;
    m_current = nullptr;
    if (placed == nullptr) return;
    const char* wrong = nullptr;
    if (placed->role != kRoleSoldier && placed->role != kRolePlayerBody) wrong = "an unknown role";
    else if (placed->trigger.GetProperty().GetEnum(TypeField()) == 0) wrong = "no character type";
    else if (placed->role == kRoleSoldier && !placed->hasPosition) wrong = "no position";
    else if (placed->role == kRoleSoldier && SoldierObjectFactory::Definitions().count(placed->nameId) != 0) {
      wrong = "a name another placed soldier has";
    }
    if (wrong != nullptr) {
      PRINT_string(PRINT_CHANNEL_ALERT, "PlacedCharacters: record %08X has %s; not placed\n", placed->nameId, wrong);
      return;
    }
    CMatrix matrix;
    matrix.BuildRotZ(placed->heading);
    matrix.SetPos(CVector3(placed->position[0], placed->position[1], placed->position[2]));
    placed->trigger.SetMatrix(matrix);
    // Only soldiers are looked up by name in the factory; a player body is found by its role.
    if (placed->role == kRoleSoldier) SoldierObjectFactory::Definitions()[placed->nameId] = &placed->trigger;
    ++m_count;
  }

  // Takes the level's soldiers out of the soldier constructor's definitions.
  void Forget() {
    auto& definitions = SoldierObjectFactory::Definitions();
    for (int i = 0; i < m_count; ++i) {
      auto found = definitions.find(m_placed[i].nameId);
      // The pointer is compared as well as the name, so a definition that someone else has since
      // put under this name survives.
      if (found != definitions.end() && found->second == &m_placed[i].trigger) definitions.erase(found);
    }
    m_count = 0;
    m_current = nullptr;
  }

  int Count() const { return m_count; }
  const Placed& At(int index) const { return m_placed[index]; }

 private:
  // A fixed array, because the definitions hold addresses of its triggers and a growing container
  // would move them.
  Placed m_placed[kMaxPlaced];
  int m_count = 0;
  Placed* m_current = nullptr;
};

Reader* g_reader = nullptr;
CAvatarBodyPair* g_bodies[CScene::kMaxLocalPlayers] = {};

// Returns the earliest accepted record of the role, so further player body records have no effect.
const Placed* FirstOfRole(int32_t role) {
  if (g_reader == nullptr) return nullptr;
  for (int i = 0; i < g_reader->Count(); ++i) {
    if (g_reader->At(i).role == role) return &g_reader->At(i);
  }
  return nullptr;
}

void MakeBodies() {
  const Placed* body = FirstOfRole(kRolePlayerBody);
  if (body == nullptr) return;
  const uint32_t skin = body->trigger.GetProperty().GetEnum(TypeField());
  for (int index = 0; index < CScene::g_scene.GetNumAvatars(); ++index) {
    SceneNode* avatar = CScene::g_scene.GetAvatar(index);
    // A multiplayer player carries bodies of its own.
    if (avatar == nullptr || avatar->GetRole() == SceneRole::MultiplayerPlayer || g_bodies[index] != nullptr) continue;
    auto* pair = new CAvatarBodyPair;
    // A pair with only one of its bodies counts as a failure and is deleted; the remaining players
    // are still tried.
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

// Makes a soldier for each soldier record through the node factory, which gets the record's name.
// A record that yields no soldier is passed over.
void MakeSoldiers(bool beginDrops) {
  if (g_reader == nullptr) return;
  for (int i = 0; i < g_reader->Count(); ++i) {
    const Placed& placed = g_reader->At(i);
    if (placed.role != kRoleSoldier) continue;
    SceneNode* node = CSimNodeFactory::CreateSimNode(SoldierObjectFactory::kTypeId, placed.nameId);
    CSoldierObject* soldier = node != nullptr ? SceneNodeCast<CSoldierObject>(node) : nullptr;
    if (soldier == nullptr) continue;
    // A soldier placed with a parachute drops on it from where he is placed.
    if (beginDrops && placed.trigger.GetProperty().GetEnum(ParachuteField()) != 0) {
      soldier->TriggerScriptEvent(CSoldierObject::kDeployParachuteEvent, nullptr);
    }
  }
}

}  // namespace

void InitClass() {
  // A second call must not register another reader, or records would be handled twice.
  if (g_reader != nullptr) return;
  g_reader = new Reader;
  if (g_reader != nullptr) RM::Register(g_reader, RM::Id("PlacedCharacter"));
}

void Spawn(bool restoringCheckpoint) {
  MakeBodies();
  // Restoring a checkpoint makes the soldiers without starting their parachute drops.
  MakeSoldiers(!restoringCheckpoint);
  // Places the new bodies at once, so they do not wait for the next update to reach their avatars.
  Update();
}

void Update() {
  for (int index = 0; index < CScene::kMaxLocalPlayers; ++index) {
    CAvatarBodyPair* pair = g_bodies[index];
    SceneNode* avatar = pair != nullptr ? CScene::g_scene.GetAvatar(index) : nullptr;
    if (avatar == nullptr) continue;
    pair->SetAvatarTMLocalToWorld(avatar->GetTMLocalToWorld());
    CVector3 front;
    avatar->GetForward(front);
    const CCamera* camera = CScene::g_scene.GetCamera(index);
    const CVector3 eye = camera != nullptr ? camera->GetPosition() : avatar->GetPosition();
    // The aim point lies straight ahead of the eye: an eye at (0, 0, 2) with a front of (1, 0, 0)
    // aims at (100, 0, 2). Without a camera the avatar's own position stands in for the eye.
    pair->SetAimTarget(eye + front * kAimDistance);
  }
}

void Reset() {
  // Taken by reference so that the slot itself becomes null, which lets MakeBodies fill it again.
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

// The returned trigger belongs to the reader's slot and must not be used after Shutdown.
const TriggerObject* FindSoldierTrigger(uint32_t nameId) {
  if (g_reader == nullptr) return nullptr;
  for (int i = 0; i < g_reader->Count(); ++i) {
    if (g_reader->At(i).role == kRoleSoldier && g_reader->At(i).nameId == nameId) return &g_reader->At(i).trigger;
  }
  return nullptr;
}

CAvatarBodyPair* GetPlayerBody(int playerIndex) {
  return playerIndex >= 0 && playerIndex < CScene::kMaxLocalPlayers ? g_bodies[playerIndex] : nullptr;
}

}  // namespace PlacedCharacters
