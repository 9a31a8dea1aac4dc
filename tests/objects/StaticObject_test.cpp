// Static objects and their factory: object types read from a level stream built by the
// static-object writer (with mesh images built by the static-mesh writer), objects made
// from them, their per-frame steps in the scene's update, bullet hits flown through the
// physics world, and the meshes' end with the level.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "scene/DamageEvent.h"
#include "core/AssetTable.h"
#include "core/Registry.h"
#include "scene/CCollision.h"
#include "render/CLight.h"
#include "core/ResourceTypeHandlers.h"
#include "game/CGameSettings.h"
#include "game/EventReceivers.h"
#include "game/SCoreGameSettings.h"
#include "objects/CProjectileBullet.h"
#include "objects/CStaticObject.h"
#include "objects/CThrownObject.h"
#include "objects/StaticObjectFactory.h"
#include "platform/physics/Physics.h"
#include "scene/CDestructorQueue.h"
#include "render/CRigidRenderNode.h"
#include "scene/CScene.h"
#include "objects/DumpObjects.h"
#include "scriptobjects/ProximityManagement.h"
#include "StaticObjectFixture.h"
#include "render/RenderNodeFactory.h"
#include "tests/render/RelocationStream.h"
#include "tests/render/StaticMeshFixture.h"
#include "tools/writers/StaticObjectWriter.h"
#include "world/HavokBase.h"
#include "world/StaticObjectCollision.h"

namespace {

using Loading::ResourceManager::DefaultType;
using Physics::StaticObject::CollisionInstance;
using Physics::StaticObject::PhantomInstance;

constexpr uint32_t kPropGroup = 2;    // met by projectile group 5
constexpr uint32_t kBulletGroup = 5;  // meets groups 1, 2, 6 and 8

using objects_test::Id;

// Records the damage events it is handed.
class Receiver : public IEventReceiver {
 public:
  bool HandleEventOrMessage(IEvent& event) override {
    if (event.GetUID() != DamageEvent::kUID) return false;
    events.push_back(static_cast<DamageEvent&>(event));
    return true;
  }
  std::vector<DamageEvent> events;
};

// A projectile with a damage of its own (a pooled projectile reads its type's) whose
// damage is attenuated by a fixed amount.
class AttenuatedBullet : public CProjectileBullet {
 public:
  explicit AttenuatedBullet(float attenuation) : m_attenuation(attenuation) {}
  float GetDamage() const override { return m_ownDamage; }
  void SetDamage(float damage) override { m_ownDamage = damage; }
  float CalculateAttenuation(SceneNode*) override { return m_attenuation; }
  float m_attenuation;
  float m_ownDamage = 0.0f;
};

using StaticObjects = objects_test::StaticObjectLevel;

const char* kTypes = R"(
mesh crate crate.msh
object Crate mesh=crate
object Barrel mesh=crate mesh=@0x1234 lighting=off fog=off
object Ghost mesh=crate mesh-count=2
object Rifle pickup=Weapon item=7 amount=30 value1=1 value2=2 value3=3 value4=4 pickup-flag=9
object Unmeshed mesh=@0xDEAD
)";

TEST_F(StaticObjects, APickupKindIsNamedOrGivenByItsId) {
  LoadLevel("object Medkit pickup=@0x780A2792\nobject Grenades pickup=Grenade\n");
  EXPECT_EQ(StaticObjectFactory::GetDumpTypeFromStaticObjectDef(Id("Medkit")), 2);
  EXPECT_EQ(StaticObjectFactory::GetDumpTypeFromStaticObjectDef(Id("Grenades")), 11);
}

TEST_F(StaticObjects, TypesFromTheStreamAreSortedAndBuildTheirMeshes) {
  testing::internal::CaptureStdout();
  LoadLevel(kTypes);
  const std::string printed = testing::internal::GetCapturedStdout();
  // The type whose mesh the stream lacks is named.
  EXPECT_NE(printed.find("static-mesh asset 0000DEAD of object definition"), std::string::npos) << printed;
  StaticObjectFactory::StaticObjectHandler* handler = StaticObjectFactory::StaticObjectHandler::GetSingleton();
  ASSERT_EQ(handler->GetNumDefinitions(), 5);

  const StaticObjectFactory::StaticObjectDef* crate = handler->GetStaticObjectDef(Id("Crate"));
  ASSERT_NE(crate, nullptr);
  ASSERT_NE(crate->mesh, nullptr);
  EXPECT_NE(crate->mesh->GetModel(0), nullptr);
  EXPECT_TRUE(crate->mesh->IsLightingEnabled());

  // Two mesh fields: count 1 from the first, both assets kept, the first drawn.
  const StaticObjectFactory::StaticObjectDef* barrel = handler->GetStaticObjectDef(Id("Barrel"));
  ASSERT_NE(barrel, nullptr);
  EXPECT_EQ(barrel->meshCount, 1);
  EXPECT_EQ(barrel->meshAssetCount, 2);
  EXPECT_EQ(barrel->meshAssets[1], 0x1234u);
  ASSERT_NE(barrel->mesh, nullptr);
  EXPECT_FALSE(barrel->mesh->IsLightingEnabled());
  EXPECT_FALSE(barrel->mesh->IsFoggingEnabled());
  // Both definitions over one image: two instances of it.
  EXPECT_EQ(static_cast<int32_t>(crate->mesh->GetImage()->instanceCount), 2);
  // A second start of the same level's types builds nothing again.
  handler->Init();
  EXPECT_EQ(handler->GetStaticObjectDef(Id("Crate")), crate);
  EXPECT_EQ(static_cast<int32_t>(crate->mesh->GetImage()->instanceCount), 2);

  // A mesh count of 2 builds no mesh; a mesh asset the stream lacks neither.
  EXPECT_EQ(handler->GetStaticObjectDef(Id("Ghost"))->mesh, nullptr);
  EXPECT_EQ(handler->GetStaticObjectDef(Id("Unmeshed"))->mesh, nullptr);

  EXPECT_EQ(StaticObjectFactory::GetPickupTypeFromDef(Id("Rifle")), 7);
  EXPECT_EQ(StaticObjectFactory::GetDumpTypeFromStaticObjectDef(Id("Rifle")), 4);
  EXPECT_EQ(StaticObjectFactory::GetDumpTypeFromStaticObjectDef(Id("Crate")), 13);
  EXPECT_EQ(StaticObjectFactory::GetPickupTypeFromDef(Id("Nothing")), 0);
  EXPECT_EQ(StaticObjectFactory::GetDumpTypeFromStaticObjectDef(Id("Nothing")), 0);
  EXPECT_EQ(handler->GetStaticObjectDef(Id("Nothing")), nullptr);
}

TEST_F(StaticObjects, ADamagedMeshImageGivesObjectsWithoutModels) {
  // Cut short inside its model block: the image is refused when the definition's
  // mesh is built, and its objects are made but never drawn.
  std::vector<uint8_t>& broken = m_files["broken.msh"];
  broken = m_files["crate.msh"];
  broken.resize(broken.size() - 64);
  LoadLevel("mesh broken broken.msh\nobject Wreck mesh=broken\n");
  const StaticObjectFactory::StaticObjectDef* wreck =
      StaticObjectFactory::StaticObjectHandler::GetSingleton()->GetStaticObjectDef(Id("Wreck"));
  ASSERT_NE(wreck, nullptr);
  ASSERT_NE(wreck->mesh, nullptr);
  EXPECT_EQ(wreck->mesh->GetImage(), nullptr);
  EXPECT_EQ(wreck->mesh->GetModel(0), nullptr);
  CStaticObject* object = Place("Wreck", CVector3(0, 0, 0));
  ASSERT_NE(object, nullptr);
  CMatrix attach;
  EXPECT_FALSE(object->GetAttachPointMatrix(7, attach));
  CScene::g_scene.Update(1.0f);
}

TEST_F(StaticObjects, PickupKindsComeFromTheKindName) {
  struct Case {
    uint32_t name;
    int32_t kind;
  };
  for (const Case& c : {Case{0x071D3027, 1}, Case{0x780A2792, 2}, Case{0x4FBDD114, 3}, Case{Id("Weapon"), 4},
                        Case{0x211FE820, 5}, Case{0xC9E6368E, 6}, Case{0xF4A6B7D5, 7}, Case{0x203DD629, 8},
                        Case{0xB711E87F, 9}, Case{0x651F5F95, 10}, Case{Id("Grenade"), 11},
                        Case{0x623A10F0, 12}, Case{Id("Other"), 13}, Case{0, 13}}) {
    EXPECT_EQ(StaticObjectFactory::DeterminePickupType(c.name), c.kind) << std::hex << c.name;
  }
}

TEST_F(StaticObjects, TheMultiplayerAmountWinsOnlyInAMultiplayerGame) {
  for (bool multiplayer : {false, true}) {
    m_core.mpGameFlags = multiplayer ? SCoreGameSettings::kMultiplayer : 0;
    LoadLevel("object Ammo amount=10 mp-amount=3\nobject Late mp-amount=3 amount=10\n");
    PickupInfo ammo;
    StaticObjectFactory::CreateStaticObject(Id("Ammo"), 0, &ammo, nullptr, -1);
    PickupInfo late;
    StaticObjectFactory::CreateStaticObject(Id("Late"), 0, &late, nullptr, -1);
    EXPECT_EQ(ammo.amount, multiplayer ? 3 : 10);
    EXPECT_EQ(late.amount, 10);  // fields apply in stream order
    EndLevel();
  }
}

TEST_F(StaticObjects, CreationBindsTheMeshAndFillsThePickupInfo) {
  LoadLevel(kTypes, 2);
  PickupInfo info;
  CStaticObject* rifle = StaticObjectFactory::AllocateStaticObject(Id("Rifle"), 0, 0, &info, nullptr, -1);
  ASSERT_NE(rifle, nullptr);
  EXPECT_EQ(info.amount, 30);
  EXPECT_EQ(info.itemId, 7);
  EXPECT_EQ(info.value1, 1);
  EXPECT_EQ(info.value2, 2);
  EXPECT_EQ(info.value3, 3);
  EXPECT_EQ(info.value4, 4);
  EXPECT_EQ(info.flag, 1);
  EXPECT_EQ(info.kind, 4);
  EXPECT_EQ(rifle->GetMesh(), nullptr);

  CStaticObject* crate = StaticObjectFactory::CreateStaticObject(Id("Crate"), 0, nullptr, nullptr, -1);
  ASSERT_NE(crate, nullptr);
  ASSERT_NE(crate->GetRenderNode(), nullptr);
  EXPECT_EQ(crate->GetMesh(), StaticObjectFactory::StaticObjectHandler::GetSingleton()->GetStaticObjectDef(Id("Crate"))->mesh);
  EXPECT_EQ(crate->GetRenderNode()->GetMesh(), crate->GetMesh());
  EXPECT_EQ(crate->GetRenderNode()->m_inScene, 1);  // drawn by the scene's pool walk
  EXPECT_EQ(crate->GetCollisionId(), 255u);
  EXPECT_TRUE(crate->IsDrawEnabled());
  EXPECT_EQ(crate->GetSelfDestructCountdown(), CStaticObject::kNoCountdown);

  // The pool is full; an unknown type leaves the pickup info alone.
  EXPECT_EQ(StaticObjectFactory::CreateStaticObject(Id("Crate"), 0, nullptr, nullptr, -1), nullptr);
  PickupInfo untouched;
  untouched.amount = 99;
  EXPECT_EQ(StaticObjectFactory::CreateStaticObject(Id("Nothing"), 0, &untouched, nullptr, -1), nullptr);
  EXPECT_EQ(untouched.amount, 99);
  StaticObjectFactory::DeallocateStaticObject(rifle);
  EXPECT_EQ(StaticObjectFactory::GetStaticObjectPool().GetUsed(), 1);
  // A flag override of 4 makes debris from its own pool, with the pickup info filled.
  PickupInfo debris;
  CStaticObject* piece = StaticObjectFactory::CreateStaticObject(Id("Rifle"), 0, &debris, nullptr, 4);
  ASSERT_NE(piece, nullptr);
  EXPECT_NE(piece->AsThrownObject(), nullptr);
  EXPECT_EQ(StaticObjectFactory::GetThrownObjectPool().GetUsed(), 1);
  EXPECT_EQ(debris.itemId, 7);
  StaticObjectFactory::DeallocateStaticObject(piece);
  EXPECT_EQ(StaticObjectFactory::GetThrownObjectPool().GetUsed(), 0);
  // An override of 0 makes a plain object.
  EXPECT_NE(StaticObjectFactory::CreateStaticObject(Id("Rifle"), 0, nullptr, nullptr, 0), nullptr);
  StaticObjectFactory::DeallocateStaticObject(nullptr);
}

// A full pool gives up its oldest dropped item that is not kept: the item's record goes
// at once, its object at the scene's next destruction pass, and then a creation finds
// room. With every item kept nothing is given up.
TEST_F(StaticObjects, AFullPoolGivesUpItsOldestDroppedItemThatIsNotKept) {
  LoadLevel(kTypes, 3);
  CDumpObjectContainer& items = CDumpObjectContainer::GetSingleton();
  items.Reset();
  const CMatrix at(true);
  const auto drop = [&at](bool keep) {
    return CreateDumpObject(at, Id("Rifle"), keep, false, nullptr, 0, 0, false, nullptr, false, -1);
  };
  CStaticObject* kept = drop(true);
  CStaticObject* oldest = drop(false);
  CStaticObject* newest = drop(false);
  ASSERT_NE(kept, nullptr);
  ASSERT_NE(oldest, nullptr);
  ASSERT_NE(newest, nullptr);

  EXPECT_EQ(StaticObjectFactory::CreateStaticObject(Id("Crate"), 0, nullptr, nullptr, -1), nullptr);
  EXPECT_EQ(items.GetCount(), 2);
  EXPECT_EQ(items.Find(oldest), nullptr) << "the oldest item not kept is given up";
  EXPECT_NE(items.Find(kept), nullptr);
  EXPECT_NE(items.Find(newest), nullptr);
  EXPECT_EQ(StaticObjectFactory::GetStaticObjectPool().GetUsed(), 3) << "its object goes at the next pass";
  CDestructorQueue::Execute();
  EXPECT_NE(StaticObjectFactory::CreateStaticObject(Id("Crate"), 0, nullptr, nullptr, -1), nullptr);

  // The pool full again.
  items.Find(newest)->keep = true;
  EXPECT_EQ(StaticObjectFactory::CreateStaticObject(Id("Crate"), 0, nullptr, nullptr, -1), nullptr);
  EXPECT_EQ(items.GetCount(), 2) << "every item is kept: none is given up";
  items.Reset();
}

// Dropping an item into a container three quarters full or more of its capacity (the
// level's, or 25 when the level gives none) fades the oldest item that is neither kept
// nor already fading; below that nothing fades.
TEST_F(StaticObjects, ANearlyFullContainerFadesItsOldestFadeableItem) {
  struct Case {
    int capacity;      // as the level gives it
    int live;          // items lying when one more is dropped
    int kept;          // how many of the oldest are kept
    int alreadyFading; // how many of the oldest not kept are already fading
    int fadedIndex;    // the item that starts to fade (-1: none)
  };
  const Case cases[] = {
      {0, 18, 0, 0, -1},  // 18 / 25 = 0.72
      {0, 19, 0, 0, 0},   // 19 / 25 = 0.76
      {0, 19, 2, 0, 2},
      {0, 19, 0, 1, 1},
      {0, 20, 20, 0, -1},  // every item kept
      {8, 5, 0, 0, -1},    // 5 / 8 = 0.625
      {8, 6, 0, 0, 0},     // 6 / 8 = 0.75
  };
  for (const Case& c : cases) {
    LoadLevel(kTypes, CDumpObjectContainer::kCapacity + 2);
    CDumpObjectContainer::Destroy();
    CDumpObjectContainer& items = CDumpObjectContainer::GetSingleton();
    items.SetCapacity(c.capacity);
    items.Reset();
    items.Reset();  // a restart keeps the level's capacity
    const CMatrix at(true);
    std::vector<CStaticObject*> lying;
    for (int i = 0; i < c.live; ++i) {
      lying.push_back(CreateDumpObject(at, Id("Crate"), i < c.kept, false, nullptr, 0, 0, false, nullptr, false, -1));
      ASSERT_NE(lying.back(), nullptr);
      ASSERT_FALSE(lying.back()->GetRenderNode()->GetFader().WillFade()) << "nothing fades while filling";
    }
    for (int i = c.kept; i < c.kept + c.alreadyFading; ++i) lying[i]->FadeOut(3.0f, 0.0f);
    ASSERT_NE(CreateDumpObject(at, Id("Crate"), false, false, nullptr, 0, 0, false, nullptr, false, -1), nullptr);
    for (int i = c.kept + c.alreadyFading; i < c.live; ++i) {
      EXPECT_EQ(lying[i]->GetRenderNode()->GetFader().WillFade(), i == c.fadedIndex)
          << "capacity " << c.capacity << ", " << c.live << " lying, item " << i;
    }
    EXPECT_EQ(items.GetCount(), c.live + 1) << "a fading item keeps its record until the fade ends";
    items.Reset();
    EndLevel();
  }
  CDumpObjectContainer::Destroy();
}

// A container of the level's capacity takes no more items than that.
TEST_F(StaticObjects, AFullContainerOfTheLevelsCapacityTakesNoMoreItems) {
  LoadLevel(kTypes, CDumpObjectContainer::kCapacity + 2);
  CDumpObjectContainer::Destroy();
  CDumpObjectContainer& items = CDumpObjectContainer::GetSingleton();
  items.SetCapacity(3);
  items.Reset();
  const CMatrix at(true);
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(CreateDumpObject(at, Id("Crate"), true, false, nullptr, 0, 0, false, nullptr, false, -1), nullptr);
  }
  EXPECT_EQ(CreateDumpObject(at, Id("Crate"), true, false, nullptr, 0, 0, false, nullptr, false, -1), nullptr);
  EXPECT_EQ(items.GetCount(), 3);
  items.Reset();
  EndLevel();
  CDumpObjectContainer::Destroy();
}

// Types marked as thrown make debris: from "ThrownObjects", or from
// "RecycledThrownObjects" when recyclable, with the type's numbers; the debris draws
// through its render node, and with the fade flag fades out when its life is over.
TEST_F(StaticObjects, ThrownTypesMakeDebrisFromTheirPoolsThatFadesOut) {
  LoadLevel(R"(
mesh crate crate.msh
object Piece mesh=crate flags=4 thrown-life=3 thrown-mass=2.5 thrown-friction=0.3 thrown-restitution=0.2 thrown-response=0.1 thrown-type=Helmet
object Shell flags=4 recyclable=1 thrown-life=10
)", 4);
  CStaticObject* made = StaticObjectFactory::CreateStaticObject(Id("Piece"), 0, nullptr, nullptr, -1);
  ASSERT_NE(made, nullptr);
  CThrownObject* piece = made->AsThrownObject();
  ASSERT_NE(piece, nullptr);
  EXPECT_EQ(StaticObjectFactory::GetThrownObjectPool().GetUsed(), 1);
  EXPECT_EQ(piece->GetObjectType(), 4);
  EXPECT_EQ(piece->m_lifeTime, 3.0f);
  EXPECT_EQ(piece->m_mass, 2.5f);
  EXPECT_EQ(piece->m_friction, 0.3f);
  EXPECT_EQ(piece->m_restitution, 0.2f);
  EXPECT_EQ(piece->m_bulletResponse, 0.1f);
  EXPECT_EQ(piece->m_kind, CThrownObject::kHelmet);
  EXPECT_EQ(piece->m_flags & CThrownObject::kRecyclable, 0);
  ASSERT_NE(piece->GetRenderNode(), nullptr);
  EXPECT_EQ(piece->GetRenderNode()->GetMesh(), piece->GetMesh());

  CStaticObject* shell = StaticObjectFactory::CreateStaticObject(Id("Shell"), 0, nullptr, nullptr, -1);
  ASSERT_NE(shell, nullptr);
  ASSERT_NE(shell->AsThrownObject(), nullptr);
  EXPECT_NE(shell->AsThrownObject()->m_flags & CThrownObject::kRecyclable, 0);
  EXPECT_EQ(StaticObjectFactory::GetRecycledThrownObjectPool().GetUsed(), 1);
  StaticObjectFactory::DeallocateStaticObject(shell);
  EXPECT_EQ(StaticObjectFactory::GetRecycledThrownObjectPool().GetUsed(), 0);

  piece->Init();
  // Init puts the piece before the proximity triggers twice, as a static object and on
  // its own; its end takes both away.
  const ProximityTracker* trackers[] = {&piece->GetProximityTracker(), &piece->GetOwnProximityTracker()};
  for (const ProximityTracker* tracker : trackers) EXPECT_TRUE(IsProximityTrackerRegistered(tracker));
  piece->m_flags |= CThrownObject::kFadeOut;
  piece->SetPosition(CVector3(0, 0, 5));
  CScene::g_scene.Add(*piece, nullptr);
  piece->SetVelocity(CVector3(0, 0, 0));
  // Three frames of life, then two seconds of fading; the render node follows it.
  WeakPtr<SceneNode, 12> watch(piece);
  int updates = 0;
  while (watch.Get() != nullptr && updates < 400) {
    CScene::g_scene.Update(1.0f);
    CDestructorQueue::Execute();
    ++updates;
    if (updates == 2) {
      EXPECT_EQ(piece->GetRenderNode()->m_transform.GetPos(), piece->GetPosition());
    }
    if (updates == 4) {
      EXPECT_EQ(piece->m_state, CThrownObject::kFading);
      EXPECT_GT(piece->FadeValue(), 0.0f);
    }
  }
  EXPECT_NEAR(updates, 3 + 2 * 59.94, 3);
  EXPECT_EQ(StaticObjectFactory::GetThrownObjectPool().GetUsed(), 0);
  for (const ProximityTracker* tracker : trackers) EXPECT_FALSE(IsProximityTrackerRegistered(tracker));
  ResetProximityManagement();
}

TEST_F(StaticObjects, TheRenderNodePoolBeingFullLeavesAnUndrawnObject) {
  LoadLevel(kTypes, 2);
  RenderNodeFactory::Shutdown();
  RenderNodeFactory::Init(RenderNodeFactory::Counts{0, 0, 0, 0});
  CStaticObject* crate = StaticObjectFactory::CreateStaticObject(Id("Crate"), 0, nullptr, nullptr, -1);
  ASSERT_NE(crate, nullptr);
  EXPECT_EQ(crate->GetRenderNode(), nullptr);
  EXPECT_EQ(crate->FadeValue(), 0.0f);
  crate->StaticObjectSetDrawEnabled(false);
  EXPECT_FALSE(crate->StaticObjectGetDrawEnabled());
  EXPECT_EQ(crate->GetShadowColor(), 0u);
  StaticObjectFactory::DeallocateStaticObject(crate);
}

// The update (in scene updates of one frame each) on which the object is marked.
int UpdatesUntilMarked(CStaticObject& object, int limit) {
  WeakPtr<SceneNode, 12> watch(&object);
  for (int update = 1; update <= limit; ++update) {
    CScene::g_scene.Update(1.0f);
    if (watch.Get() == nullptr) return update;
  }
  return -1;
}

TEST_F(StaticObjects, TheCountdownMarksTheObjectOneUpdateAfterItRunsOut) {
  LoadLevel(kTypes);
  struct Case {
    float countdown;
    int markedOn;
  };
  // 1798.2 frames are 30 s at 59.94 frames a second; a negative countdown counts
  // updates; 0 marks at once.
  for (const Case& c : {Case{1798.2f, 1800}, Case{-3.0f, 4}, Case{0.0f, 1}, Case{0.5f, 2}}) {
    CStaticObject* object = Place("Crate", CVector3(0, 0, 0));
    ASSERT_NE(object, nullptr);
    object->SetSelfDestructCountdown(c.countdown);
    EXPECT_EQ(UpdatesUntilMarked(*object, 2000), c.markedOn) << c.countdown;
    // The destructor queue frees the slot a frame later.
    CDestructorQueue::Execute();
    CDestructorQueue::Execute();
    EXPECT_EQ(StaticObjectFactory::GetStaticObjectPool().GetUsed(), 0) << c.countdown;
  }
  CStaticObject* keeper = Place("Crate", CVector3(0, 0, 0));
  EXPECT_EQ(UpdatesUntilMarked(*keeper, 10), -1);
}

TEST_F(StaticObjects, AnObjectFollowsItsBodyAndCarriesItsLight) {
  LoadLevel(kTypes);
  CStaticObject* crate = StaticObjectFactory::CreateStaticObject(Id("Crate"), 0, nullptr, nullptr, -1);
  ASSERT_NE(crate, nullptr);
  CMatrix start(true);
  start.SetPos(CVector3(5, 0, 1));  // the body sits on the mesh centre
  auto* body = new CollisionInstance;
  body->Create(CollisionInstance::Extents{}, CollisionInstance::Attributes{}, CollisionInstance::kBox, start, 0, crate);
  ASSERT_TRUE(body->HasBody());
  crate->SetCollisionInstance(body);
  crate->Init();
  crate->SetCollisionId(kPropGroup);
  EXPECT_EQ(kestrel::physics::GetMotionType(body->GetBody()), kestrel::physics::MOTION_KEYFRAMED);
  CLight light;
  crate->SetAttachedLight(&light, CVector3(0, 0, 3));
  CScene::g_scene.Add(*crate, nullptr);
  CScene::g_scene.Update(1.0f);
  const CVector3 position = crate->GetPosition();
  EXPECT_NEAR(position.x, 5.0f, 1e-5f);
  EXPECT_NEAR(position.z, 0.0f, 1e-5f);
  EXPECT_NEAR(crate->GetRenderNode()->m_transform.GetPos().x, 5.0f, 1e-5f);
  EXPECT_NEAR(light.GetPosition().z, 3.0f, 1e-5f);
  EXPECT_EQ(crate->GetAttachedLight(), &light);

  // The mesh's attach point 7 lies 2 units up; there is no point 8.
  CMatrix attach;
  EXPECT_TRUE(crate->GetAttachPointMatrix(7, attach));
  EXPECT_NEAR(attach.GetPos().z, 2.0f, 1e-6f);
  EXPECT_FALSE(crate->GetAttachPointMatrix(8, attach));
  crate->SetAttachedLight(nullptr, CVector3(0, 0, 0));
  EXPECT_EQ(crate->GetAttachedLight(), nullptr);
}

TEST_F(StaticObjects, ADumpObjectStaysAboveMinus500AndSpinsInMultiplayer) {
  LoadLevel(kTypes);
  m_core.mpGameFlags = SCoreGameSettings::kMultiplayer;
  CStaticObject* pickup = StaticObjectFactory::CreateStaticObject(Id("Rifle"), 0, nullptr, nullptr, -1);
  ASSERT_NE(pickup, nullptr);
  auto* phantom = new PhantomInstance;
  phantom->Create(1.0f, CMatrix(true), pickup);
  pickup->SetPhantomInstance(phantom, CVector3(0, 0, 0.5f));
  pickup->SetDumpObject(true);
  pickup->SetPosition(CVector3(0, 0, -800));
  pickup->Init();
  CScene::g_scene.Add(*pickup, nullptr);
  CScene::g_scene.Update(1.0f);
  EXPECT_NEAR(pickup->GetSpinStep(), 0.012f, 1e-7f);
  // Turned about its up axis by the spin step.
  EXPECT_NEAR(pickup->GetTMLocalToWorld().GetRight().y, -std::sin(0.012f), 1e-4f);
  // The phantom follows at the offset from the clamped height.
  kestrel::physics::Vec3 min, max;
  kestrel::physics::GetAabb(phantom->GetPhantom(), min, max);
  EXPECT_NEAR((min.z + max.z) * 0.5f, -499.5f, 1e-3f);
}

TEST_F(StaticObjects, BulletsHitAPropAndItsReceiverTakesTheDamage) {
  LoadLevel(kTypes);
  struct Target {
    CStaticObject* object;
    Receiver receiver;
  };
  // A scripted prop with a receiver, and a plain prop without: the shot of the plain
  // one is not reported.
  Target scripted{Place("Crate", CVector3(20, 0, 0)), {}};
  Target plain{Place("Crate", CVector3(20, 10, 0)), {}};
  for (Target* target : {&scripted, &plain}) {
    ASSERT_NE(target->object, nullptr);
    CMatrix matrix = target->object->GetTMLocalToWorld();
    auto* body = new CollisionInstance;
    body->Create(CollisionInstance::Extents{}, CollisionInstance::Attributes{}, CollisionInstance::kBox, matrix, 0,
                 target->object);
    target->object->SetCollisionInstance(body);
    target->object->SetCollisionId(kPropGroup);
  }
  scripted.object->SetEventReceiver(&scripted.receiver);

  SceneNode shooter;
  for (float y : {0.0f, 10.0f}) {
    auto* bullet = new AttenuatedBullet(0.0f);
    bullet->SetCollisionId(kBulletGroup);
    bullet->SetVelocity(CVector3(3, 0, 0));
    bullet->SetDamage(25.0f);
    bullet->SetFiredBy(&shooter);
    bullet->m_life = 100.0f;
    CScene::g_scene.Add(*bullet, nullptr);
    bullet->ResetPosition(CVector3(0.5f, y, 0));
  }
  for (int frame = 0; frame < 30; ++frame) CScene::g_scene.Update(1.0f);
  ASSERT_EQ(scripted.receiver.events.size(), 1u);
  const DamageEvent& event = scripted.receiver.events[0];
  EXPECT_EQ(event.GetDamageType(), DamageEvent::kBullet);
  EXPECT_EQ(event.GetAmount(), 25.0f);
  EXPECT_EQ(event.GetAttacker(), &shooter);
  // Travelling along +x, the bullet strikes the unturned box from its left.
  EXPECT_EQ(event.GetHitDirection(), DamageEvent::kLeft);
  // On the box's face at 19.5, within the kit's collision margin.
  EXPECT_NEAR(event.GetHitPosition().x, 19.5f, 0.15f);
  EXPECT_NEAR(event.GetBulletDirection().x, 1.0f, 1e-6f);
}

TEST_F(StaticObjects, DamageIsAttenuatedAndTheObjectsOwnBulletsPassThrough) {
  LoadLevel(kTypes);
  CStaticObject* prop = Place("Crate", CVector3(0, 0, 0));
  ASSERT_NE(prop, nullptr);
  Receiver receiver;
  prop->SetEventReceiver(&receiver);
  CCollision collision;
  collision.m_first = prop;
  struct Case {
    float attenuation, damage;
  };
  for (const Case& c : {Case{0.0f, 10.0f}, Case{4.0f, 6.0f}, Case{10.0f, 0.0f}, Case{15.0f, 0.0f}}) {
    AttenuatedBullet bullet(c.attenuation);
    bullet.SetDamage(10.0f);
    receiver.events.clear();
    prop->HandleBulletCollision(bullet, collision);
    ASSERT_EQ(receiver.events.size(), 1u) << c.attenuation;
    EXPECT_EQ(receiver.events[0].GetAmount(), c.damage) << c.attenuation;
  }
  AttenuatedBullet own(0.0f);
  own.SetFiredBy(prop);
  own.SetDamage(10.0f);
  receiver.events.clear();
  prop->HandleBulletCollision(own, collision);
  EXPECT_TRUE(receiver.events.empty());
}

TEST_F(StaticObjects, TheLevelsEndLeavesTheMeshImageUsedUpAndRefusesNewInstances) {
  LoadLevel(kTypes);
  ASSERT_NE(Place("Crate", CVector3(0, 0, 0)), nullptr);
  StaticMesh* image = StaticObjectFactory::StaticObjectHandler::GetSingleton()->GetStaticObjectDef(Id("Crate"))->mesh->GetImage();
  ASSERT_NE(image, nullptr);
  CScene::g_scene.Reset();
  StaticObjectFactory::Shutdown();
  EXPECT_EQ(StaticObjectFactory::StaticObjectHandler::GetSingleton()->GetNumDefinitions(), 0);
  EXPECT_EQ(static_cast<int32_t>(image->instanceCount), -1);
  CStaticMesh late(image, 1u << 20, "late");
  EXPECT_EQ(late.GetModel(0), nullptr);
  EXPECT_EQ(late.GetImage(), nullptr);
}

TEST_F(StaticObjects, TypeEntriesOfOneStreamAddUp) {
  // Two type entries of one record each add up to two definitions; the third record
  // is beyond what the stream announced.
  kestrel::tools::LevelStreamDescription description;
  std::string error;
  ASSERT_TRUE(kestrel::tools::AppendStaticObjectRecords("object A item=1\nobject B item=2\nobject C item=3\n",
                                                        [](const std::string&, std::vector<uint8_t>&, std::string&) {
                                                          return false;
                                                        },
                                                        description, error));
  description.types.push_back({Id("StaticObjectType"), 1});
  description.types.push_back({Id("StaticObjectType"), 1});
  render_test::LoadLevelStream(kestrel::tools::BuildLevelStream(description));
  StaticObjectFactory::Init(StaticObjectFactory::Counts{});
  EXPECT_EQ(StaticObjectFactory::StaticObjectHandler::GetSingleton()->GetNumDefinitions(), 2);
  EXPECT_EQ(StaticObjectFactory::GetPickupTypeFromDef(Id("A")), 1);
  EXPECT_EQ(StaticObjectFactory::GetPickupTypeFromDef(Id("B")), 2);
  EXPECT_EQ(StaticObjectFactory::GetPickupTypeFromDef(Id("C")), 0);
}

TEST(StaticObjectWriter, BadSourcesAreRefusedWithTheirLine) {
  const auto noFiles = [](const std::string& file, std::vector<uint8_t>&, std::string& error) {
    return error = "cannot read " + file, false;
  };
  struct Case {
    const char* source;
    const char* message;
  };
  for (const Case& c : {Case{"object A mesh=nope\n", "line 1: mesh nope is not declared"},
                        Case{"\nmesh m missing.msh\n", "line 2: cannot read missing.msh"},
                        Case{"object A colour=red\n", "line 1: unknown key colour"},
                        Case{"object A item=x\n", "line 1: bad number x for item"},
                        Case{"object A lighting=dim\n", "line 1: lighting is on or off"},
                        Case{"thing A\n", "line 1: unknown directive thing"},
                        Case{"object\n", "line 1: object needs a name"}}) {
    kestrel::tools::LevelStreamDescription description;
    std::string error;
    EXPECT_FALSE(kestrel::tools::AppendStaticObjectRecords(c.source, noFiles, description, error)) << c.source;
    EXPECT_EQ(error, c.message);
  }
}

}  // namespace
