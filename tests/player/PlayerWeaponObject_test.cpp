// The first-person weapon model built from a "PlayerWeaponType" record: its weapon,
// skeleton and bins, reloads of the weapon's clip (the values 8+40, 3+40 and 3+2),
// infinite ammunition, the reload six seconds after it was put away, animations only
// while equipped, the ejection queue and its script events, the muzzle flash and its
// particles while the weapon fires, the magazine's per-shot rotation, the parts shown
// around a draw, the mesh actor, the scope's sprites and where shots leave.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "anim/Choreographer.h"
#include "core/CRC32.h"
#include "effects/CParticleSystem.h"
#include "effects/CProcParticleDef.h"
#include "effects/CSprite.h"
#include "effects/IParticleSystem.h"
#include "gfxlib/Shape.h"
#include "objects/CBulletFactory.h"
#include "objects/CStaticObject.h"
#include "objects/CWeapon.h"
#include "objects/CWeaponFactory.h"
#include "objects/IAnimObjectFactory.h"
#include "objects/MeshActorManager.h"
#include "objects/StaticObjectFactory.h"
#include "player/body/PlayerArms.h"
#include "player/weapon/PlayerWeaponHandler.h"
#include "player/weapon/PlayerWeaponObject.h"
#include "render/IRenderNode.h"
#include "render/PoseMesh.h"
#include "scene/CDestructorQueue.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/TriggerObject.h"
#include "tests/objects/AnimObjectSupport.h"
#include "tests/objects/WeaponTestSupport.h"
#include "tests/support/PartModel.h"
#include "tools/writers/ShapeWriter.h"
#include "world/HavokBase.h"

namespace {

// A script's state machine that logs the events it hears.
class ModelEventListener : public IEventReceiver {
 public:
  bool HandleEventOrMessage(IEvent& event) override {
    heard.push_back(event.GetUID());
    return true;
  }
  std::vector<uint32_t> heard;
};

// "JO_fire" is the muzzle joint (the fire point), "JO_shell" the ejection port,
// "JO_mag" the magazine a per-shot rotation turns.
const char* const kJoints =
    "joint character_root -1 0 0 0\n"
    "joint JO_fire 0 0 0.6 0.05\n"
    "joint JO_shell 0 0.03 0.1 0.05\n"
    "joint JO_mag 0 0 0.3 0\n";

class PlayerWeaponModel : public anim_test::LevelFixture {
 protected:
  void SetUp() override {
    LevelFixture::SetUp();
    ASSERT_TRUE(CreateHavokWorld());
    PlayerWeaponObject::InitClass();
    kestrel::test::RegisterWeaponRecords();
    CWeaponFactory::Init();
    CBulletFactory::Init();
    RenderNodeFactory::Init(RenderNodeFactory::Counts{4, 4, 0, 0});
    Parse("resource Bones SkeletonFile\nfield data 9 " + anim_test::Hex(anim_test::SkeletonImage(kJoints)) +
          "\n"
          "resource Rifle PlayerWeaponType\n"
          "field Skeleton 2 crc:Bones\n"
          "field AnimationFolder 3 \"Rifle\"\n"
          "field ClipSize 1 i:8\n"
          "field AmmoCapacity 1 i:48\n"
          "field FireInterval 1 i:10\n"
          "field BulletsPerShot 1 i:1\n"
          "field BulletSpeed 1 f:6\n"
          "field ProjectileBulletType 2 crc:RifleBullet\n"
          "field ShellObjectType 1 i:85\n"
          "field ClipObjectType 1 i:102\n"
          "resource RifleBullet ProjectileBulletType\n"
          "field Damage 1 f:40\n"
          "field Life 1 f:2\n");
    object_.AddStateMachine(&listener_);
  }
  void TearDown() override {
    // The model gives its weapon back, which the destructor queue destroys before
    // the weapons pool goes.
    model_.reset();
    CDestructorQueue::Reset();
    object_.RemoveStateMachine(&listener_);
    CWeaponFactory::Shutdown();
    CBulletFactory::Shutdown();
    kestrel::test::UnregisterWeaponRecords();
    PlayerWeaponObject::Shutdown();
    LevelFixture::TearDown();
    ReleaseHavokWorld();
  }
  // The model as the player makes it, listened to by the test's script object.
  PlayerWeaponObject* Make(int ammo = 8) {
    model_ = std::make_unique<PlayerWeaponObject>(Id("Rifle"), 0, 0.0f);
    model_->InitProperties(Id("Rifle"));
    model_->Init(Id("Rifle"), ammo, &owner_);
    model_->SetScriptObject(&object_);
    return model_.get();
  }
  int Heard(uint32_t event) const {
    int count = 0;
    for (uint32_t each : listener_.heard) count += each == event ? 1 : 0;
    return count;
  }

  SceneNode owner_;
  std::unique_ptr<PlayerWeaponObject> model_;
  TriggerObject trigger_;
  BSObject object_{&trigger_, 0x1234};
  ModelEventListener listener_;
};

TEST_F(PlayerWeaponModel, TheRecordGivesTheModelItsWeaponFolderSkeletonAndBins) {
  PlayerWeaponObject* model = Make();
  ASSERT_NE(model, nullptr);
  ASSERT_NE(model->GetWeapon(), nullptr);
  EXPECT_EQ(model->GetWeapon()->GetWeaponId(), Id("Rifle"));
  EXPECT_STREQ(model->GetAnimFolder(), "Rifle");
  EXPECT_EQ(model->GetHandsFolderId(), Id("RifleHands"));
  EXPECT_EQ(model->GetSkeleton()->GetNumJoints(), 4);
  EXPECT_EQ(model->GetScriptObject(), &object_);
  const IRenderNode* node = model->GetDrawNode();
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(static_cast<int>(node->m_primaryBin), PlayerArms::kWeaponBin);
  EXPECT_EQ(static_cast<int>(node->m_translucentBin), PlayerArms::kWeaponCardBin);
  // Drawn only while equipped and not lowered.
  model->PostUpdate(1.0f);
  EXPECT_EQ(node->m_drawEnabled, 0);
  model->SetEquipped(true);
  model->PostUpdate(1.0f);
  EXPECT_EQ(node->m_drawEnabled, 1);
  EXPECT_NE(model->GetWeapon()->GetFlagsA() & CWeapon::kEquipped, 0);
  model->SetStateFlags(PlayerWeaponObject::kLoweredFlag);
  model->PostUpdate(1.0f);
  EXPECT_EQ(node->m_drawEnabled, 0);
}

TEST_F(PlayerWeaponModel, ReloadsFillTheClipFromTheReserve) {
  PlayerWeaponObject* model = Make();
  ASSERT_NE(model, nullptr);
  struct Case {
    int clip, reserve;
    bool ok;
    int clipAfter, reserveAfter;
  };
  for (const Case& c : {Case{8, 40, false, 8, 40}, Case{3, 40, true, 8, 35}, Case{3, 2, true, 5, 0},
                        Case{3, 0, false, 3, 0}}) {
    model->SetAmmo(c.clip, c.reserve);
    EXPECT_EQ(model->IsOkToReload(), c.ok) << c.clip << "+" << c.reserve;
    model->StartReloading();
    EXPECT_EQ(model->GetReloadFlags() & PlayerWeaponObject::kReloadDoneFlag, 0);
    model->DoneReloading();
    EXPECT_NE(model->GetReloadFlags() & PlayerWeaponObject::kReloadDoneFlag, 0);
    EXPECT_EQ(model->GetClip(), c.clipAfter) << c.clip << "+" << c.reserve;
    EXPECT_EQ(model->GetReserve(), c.reserveAfter) << c.clip << "+" << c.reserve;
  }
  // Infinite ammunition fills the clip and leaves the reserve.
  model->GetWeapon()->SetInfiniteAmo(true);
  model->SetAmmo(3, 40);
  model->DoneReloading();
  EXPECT_EQ(model->GetClip(), 8);
  EXPECT_EQ(model->GetReserve(), 40);
  // A reload step of a weapon without single-bullet loading finishes the reload.
  model->GetWeapon()->SetInfiniteAmo(false);
  model->SetAmmo(3, 40);
  model->TriggerScriptEvent(PlayerWeaponObject::kEventReloadStep, nullptr);
  EXPECT_EQ(model->GetClip(), 8);
  EXPECT_EQ(Heard(PlayerWeaponObject::kEventReloadStep), 1);
}

TEST_F(PlayerWeaponModel, AModelPutAwayReloadsItselfAfterSixSeconds) {
  PlayerWeaponObject* model = Make();
  ASSERT_NE(model, nullptr);
  model->SetAmmo(3, 40);
  for (int frame = 0; frame < 359; ++frame) model->PostUpdate(1.0f);
  EXPECT_EQ(model->GetClip(), 3);
  model->PostUpdate(1.0f);  // 360 frames: 6.006 seconds
  EXPECT_EQ(model->GetClip(), 8);
  // Equipping it before then starts the wait again.
  model->SetAmmo(3, 30);
  for (int frame = 0; frame < 200; ++frame) model->PostUpdate(1.0f);
  model->SetEquipped(true);
  model->PostUpdate(1.0f);
  EXPECT_EQ(model->GetHolsteredReloadTimer(), 0.0f);
  model->SetEquipped(false);
  for (int frame = 0; frame < 200; ++frame) model->PostUpdate(1.0f);
  EXPECT_EQ(model->GetClip(), 3);
}

TEST_F(PlayerWeaponModel, OnlyAnEquippedModelPlaysAnimations) {
  PlayerWeaponObject* model = Make();
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->PlayAnimation("Fire", -1, 0.1f), 1);
  EXPECT_EQ(model->GetChoreographer().GetContext(nullptr), nullptr);
  model->SetEquipped(true);
  EXPECT_EQ(model->PlayAnimation("Fire", -1, 0.1f), 0);
}

TEST_F(PlayerWeaponModel, EjectionsQueueEightAndStillReachTheScript) {
  PlayerWeaponObject* model = Make();
  ASSERT_NE(model, nullptr);
  for (int i = 0; i < PlayerWeaponObject::kShellQueueSize + 1; ++i) {
    model->TriggerScriptEvent(PlayerWeaponObject::kEventEjectShell, nullptr);
  }
  for (int i = 0; i < PlayerWeaponObject::kShellQueueSize; ++i) {
    EXPECT_EQ(model->GetQueuedShellType(i), 0x55) << i;
    EXPECT_EQ(model->GetQueuedShellKind(i), PlayerWeaponObject::kQueuedShell) << i;
  }
  EXPECT_EQ(Heard(PlayerWeaponObject::kEventEjectShell), PlayerWeaponObject::kShellQueueSize + 1);
  // A clip needs the clip substate in the model's state file, which this one lacks.
  model->TriggerScriptEvent(PlayerWeaponObject::kEventEjectClip, nullptr);
  EXPECT_EQ(Heard(PlayerWeaponObject::kEventEjectClip), 1);
  // The next post-update throws them out (the type has no thrown-object record here)
  // and frees the queue.
  model->PostUpdate(1.0f);
  for (int i = 0; i < PlayerWeaponObject::kShellQueueSize; ++i) EXPECT_EQ(model->GetQueuedShellType(i), 0) << i;
}

TEST_F(PlayerWeaponModel, TheFlashCountsTheFramesOfAShotAndStopsWithIt) {
  PlayerWeaponObject* model = Make();
  ASSERT_NE(model, nullptr);
  model->SetEquipped(true);
  ASSERT_TRUE(model->GetBulletEmitterMatrix());
  EXPECT_EQ(model->GetFirePointJoint(), model->GetSkeleton()->FindJoint("JO_fire"));
  model->UpdateMuzzleFlash();
  EXPECT_EQ(model->GetFlashFrameCounter(), 0);
  model->GetWeapon()->Shoot(CWeapon::kSingleShot, 0.0f, 0.0f);
  model->GetWeapon()->PostUpdate(1.0f);
  ASSERT_NE(model->GetWeapon()->GetFlagsA() & CWeapon::kMuzzleFlashActive, 0);
  model->UpdateMuzzleFlash();
  model->UpdateMuzzleFlash();
  EXPECT_EQ(model->GetFlashFrameCounter(), 2);
  // While the flag lasts the counter runs; once it drops the flash is over.
  for (int frame = 0; frame < 60 && (model->GetWeapon()->GetFlagsA() & CWeapon::kMuzzleFlashActive) != 0; ++frame) {
    model->GetWeapon()->PostUpdate(1.0f);
  }
  model->UpdateMuzzleFlash();
  EXPECT_EQ(model->GetFlashFrameCounter(), 0);
}

// Each shot turns the magazine by the weapon's per-shot rotation (degrees) about its
// z axis; a completed reload turns it back. A weapon without one sets no rotation up.
TEST_F(PlayerWeaponModel, EachShotTurnsTheMagazineByThePerShotRotationUntilAReload) {
  struct Case {
    float rotation;  // degrees a shot
    int shots;
    float angle;  // radians after the shots
    int modifiers;
  };
  for (const Case& c : {Case{30.0f, 2, -2.0f * 30.0f * 0.017453292f, 1}, Case{45.0f, 1, -45.0f * 0.017453292f, 1},
                        Case{0.0f, 3, 0.0f, 0}}) {
    PlayerWeaponObject::FindDefinition(Id("Rifle"))->properties.perShotRotation = c.rotation;
    PlayerWeaponObject* model = Make();
    ASSERT_NE(model, nullptr);
    ORVO::Anim::Pose::ChoreographerImpl& modifiers = model->GetChoreographer().GetModifiers();
    EXPECT_EQ(modifiers.RegisteredCount(), c.modifiers) << c.rotation;
    for (int shot = 0; shot < c.shots; ++shot) model->Shoot(CWeapon::kSingleShot, 1);
    float angle = 1.0f;
    int axis = -1;
    model->GetAngleAndAxis(angle, axis);
    EXPECT_FLOAT_EQ(angle, c.angle) << c.rotation;
    EXPECT_EQ(axis, 2);
    // Every begin update hands the angle to the choreographer's joint rotation, which
    // turns "JO_mag".
    model->BeginUpdate(1.0f);
    EXPECT_FLOAT_EQ(modifiers.JointRotation().GetAngle(), c.angle) << c.rotation;
    if (c.modifiers > 0) {
      EXPECT_EQ(modifiers.JointRotation().GetJoint(), model->GetSkeleton()->FindJoint("JO_mag"));
    }
    // Binding the model again starts from 0 and does not set the rotation up twice.
    model->Init(Id("Rifle"), 8, &owner_);
    EXPECT_EQ(model->GetShotRotationAngle(), 0.0f);
    EXPECT_EQ(modifiers.RegisteredCount(), c.modifiers) << c.rotation;
    model->Shoot(CWeapon::kSingleShot, 1);
    model->SetAmmo(3, 40);
    model->DoneReloading();
    EXPECT_EQ(model->GetShotRotationAngle(), 0.0f) << c.rotation;
  }
  PlayerWeaponObject::FindDefinition(Id("Rifle"))->properties.perShotRotation = 0.0f;
}

// The skinned mesh is shared by every model of the weapon: around each draw the model
// swaps its iron-sight and hip parts while the sights are raised and lets each fitted
// modifier show and hide its parts; after the draw the record's default parts are
// shown again and the swap is undone.
TEST_F(PlayerWeaponModel, TheSightsAndFittedModifiersChangeThePartsOnlyForTheDraw) {
  const auto crc = [](const char* name) { return ZQ::CRC32::CalcString(name); };
  ResourceManager::PlayerWeaponDefStruct* definition = PlayerWeaponObject::FindDefinition(Id("Rifle"));
  ASSERT_NE(definition, nullptr);
  definition->ironSightPart = crc("sightShape");
  definition->hipPart = crc("hipShape");
  definition->defaultVisibleParts[0] = crc("bodyShape");
  definition->defaultVisibleParts[1] = crc("hipShape");
  definition->defaultVisiblePartCount = 2;
  PlayerWeaponObject* model = Make();
  ASSERT_NE(model, nullptr);
  testsupport::PartModel parts({"bodyShape", "sightShape", "hipShape", "scopeShape"}, 0);
  ORVO::Resource::Pointer<ORVO::Anim::Pose::Mesh> mesh = ORVO::Anim::Pose::Mesh::Create(parts.model);
  ASSERT_TRUE(mesh);
  WeaponModifier scope;
  scope.AddPartToShowList(crc("scopeShape"));
  scope.AddPartToHideList(crc("bodyShape"));
  model->GetWeapon()->AddModifier(scope);
  struct Case {
    bool sights;
    bool fitted;  // the modifier's attached flag
    std::vector<const char*> shown;  // during the draw
  };
  const char* const all[] = {"bodyShape", "sightShape", "hipShape", "scopeShape"};
  for (const Case& c : {Case{false, false, {"bodyShape", "hipShape"}}, Case{true, false, {"bodyShape", "sightShape"}},
                        Case{false, true, {"hipShape", "scopeShape"}}, Case{true, true, {"sightShape", "scopeShape"}}}) {
    mesh->HideAll();
    mesh->Show(crc("bodyShape"));
    mesh->Show(crc("hipShape"));
    model->SetIronSights(c.sights);
    scope.m_attached = c.fitted;
    model->PreMeshDraw(*mesh);
    for (const char* name : all) {
      bool shown = false;
      for (const char* each : c.shown) shown = shown || std::string(each) == name;
      EXPECT_EQ(mesh->IsHidden(crc(name)), !shown) << name << " sights " << c.sights << " fitted " << c.fitted;
    }
    model->PostMeshDraw(*mesh);
    for (const char* name : all) {
      const bool shown = std::string(name) == "bodyShape" || std::string(name) == "hipShape";
      EXPECT_EQ(mesh->IsHidden(crc(name)), !shown) << name << " after, sights " << c.sights << " fitted " << c.fitted;
    }
  }
  model->GetWeapon()->RemoveModifier(scope);
  model->SetIronSights(false);
}

// A record's mesh actor is taken from the mesh-actor pool with the model, runs its
// scripted effect on every shot and goes with the model.
TEST_F(PlayerWeaponModel, TheMeshActorRunsOnEachShotAndGoesWithTheModel) {
  MeshActor::Manager::InitClass();
  PlayerWeaponObject::FindDefinition(Id("Rifle"))->meshActor = 0x77;
  PlayerWeaponObject* model = Make();
  ASSERT_NE(model, nullptr);
  MeshActor::GameObjectInstance* actor = model->GetMeshActor();
  ASSERT_NE(actor, nullptr);
  EXPECT_EQ(actor->GetGagId(), 0x77u);
  EXPECT_NE(actor->GetFlags() & MeshActor::Instance::kNotExecuted, 0);
  model->Shoot(CWeapon::kSingleShot, 1);
  EXPECT_EQ(actor->GetFlags() & MeshActor::Instance::kNotExecuted, 0);
  WeakPtr<MeshActor::GameObjectInstance, 12> watch(actor);
  model_.reset();
  EXPECT_EQ(watch.Get(), nullptr);
  CDestructorQueue::Reset();
  MeshActor::Manager::Shutdown();
  // A record without one gives the model none.
  PlayerWeaponObject::FindDefinition(Id("Rifle"))->meshActor = 0;
  EXPECT_EQ(Make()->GetMeshActor(), nullptr);
}

// A scoped record's overlay and mask shape files become the model's own sprites
// (which the HUD draws while the player aims through the scope); a damaged shape file
// gives none; the model frees them.
TEST_F(PlayerWeaponModel, TheScopesOverlayAndMaskAreSpritesOfTheRecordsShapeFiles) {
  const auto shape = [](const char* name, int width, int height) {
    kestrel::tools::ShapeEntry entry;
    entry.name = name;
    entry.type = SHAPE_TYPE_RGBA8;
    entry.width = width;
    entry.height = height;
    entry.tiled = true;
    entry.pixels.assign(static_cast<size_t>(width * height * 4), 0xFF);
    return kestrel::tools::WriteShapeFile({entry});
  };
  std::vector<uint8_t> damaged = shape("mask", 4, 4);
  damaged.resize(damaged.size() / 2);
  Parse("resource ScopeOverlay TextureAsset\nfield data 9 " + anim_test::Hex(shape("ovly", 8, 4)) +
        "\nresource ScopeMask TextureAsset\nfield data 9 " + anim_test::Hex(shape("mask", 4, 4)) +
        "\nresource BrokenMask TextureAsset\nfield data 9 " + anim_test::Hex(damaged) +
        "\nresource Scoped PlayerWeaponType\nfield AimOverlay 2 crc:ScopeOverlay\nfield AimMask 2 crc:ScopeMask\n"
        "resource Cracked PlayerWeaponType\nfield AimOverlay 2 crc:ScopeOverlay\nfield AimMask 2 crc:BrokenMask\n");
  struct Case {
    const char* record;
    bool mask;
  };
  for (const Case& c : {Case{"Scoped", true}, Case{"Cracked", false}, Case{"Rifle", false}}) {
    PlayerWeaponObject scoped(Id(c.record), 0, 0.0f);
    scoped.InitProperties(Id(c.record));
    const bool overlay = std::string(c.record) != "Rifle";
    EXPECT_EQ(scoped.HasAimOverlay(), overlay) << c.record;
    if (overlay) {
      ASSERT_NE(scoped.GetAimOverlay(), nullptr);
      EXPECT_TRUE(scoped.GetAimOverlay()->IsLoaded());
      EXPECT_EQ(scoped.GetAimOverlay()->GetWidth(), 8);
      EXPECT_EQ(scoped.GetAimOverlay()->GetHeight(), 4);
    }
    EXPECT_EQ(scoped.GetAimMask() != nullptr, c.mask) << c.record;
    EXPECT_FALSE(scoped.IsAimMaskShown());
    scoped.FreeAimOverlay();
    EXPECT_FALSE(scoped.HasAimOverlay());
  }
}

// A flash's muzzle particles: the first at the muzzle, the second at the ejection port
// turned a quarter turn about its z axis, both in the card bin (a model whose owner is
// no player restricts them to no view).
TEST_F(PlayerWeaponModel, MuzzleParticlesSitAtTheMuzzleAndThePortInTheCardBin) {
  PlayerWeaponObject* model = Make();
  ASSERT_NE(model, nullptr);
  model->SetEquipped(true);
  model->BeginUpdate(1.0f);
  struct Case {
    int index;
    CVector3 position;
    CVector3 right;
  };
  for (const Case& c : {Case{0, CVector3(0.0f, 0.6f, 0.05f), CVector3(1, 0, 0)},
                        Case{1, CVector3(0.03f, 0.1f, 0.05f), CVector3(0, -1, 0)}}) {
    CProcParticleDef smoke;
    CParticleSystem system(smoke);
    model->PlaceMuzzleParticle(system, c.index);
    const CMatrix& world = system.GetTMLocalToWorld();
    EXPECT_NEAR((world.GetPos() - c.position).Length(), 0.0f, 1e-5f) << c.index;
    EXPECT_NEAR(std::fabs(world.GetRight().Dot(c.right)), 1.0f, 1e-5f) << c.index;
    EXPECT_EQ(system.GetPrimaryBin(), PlayerArms::kWeaponCardBin);
    EXPECT_EQ(system.GetTranslucentBin(), PlayerArms::kWeaponCardBin);
    EXPECT_EQ(system.GetViewPlayer(), -1);
  }
}

// A mounted gun binds the class-wide belt partition (its "JO_ammo_N" joints, index
// 12) and the gun partition (every other joint, index 11) once; the level's end
// forgets them. A partition no gun has bound plays nothing.
TEST_F(PlayerWeaponModel, AMountedGunBindsTheBeltPartitionsOnceUntilTheLevelEnds) {
  const std::string joints =
      "joint character_root -1 0 0 0\njoint JO_fire 0 0 1.5 0.1\njoint JO_ammo_1 0 -0.1 0.4 0\n"
      "joint JO_ammo_2 2 -0.14 0.4 -0.04\njoint JO_ammo_19 3 -0.18 0.4 -0.08\n";
  Parse("resource GunBones SkeletonFile\nfield data 9 " + anim_test::Hex(anim_test::SkeletonImage(joints.c_str())) +
        "\nresource Gun PlayerWeaponType\nfield Skeleton 2 crc:GunBones\nfield AnimationFolder 3 \"Gun\"\n"
        "field ClipSize 1 i:250\nfield WeaponClass 2 crc:@0x8EE65D66\n"
        "resource Rifle PlayerWeaponType\nfield Skeleton 2 crc:GunBones\nfield WeaponClass 2 crc:@0x03EAA50A\n");
  const auto& belt = PlayerWeaponObject::GetMMGBeltPartition();
  const auto& gun = PlayerWeaponObject::GetMMGPartition();
  // An ordinary weapon binds nothing, and nothing plays on the partitions.
  PlayerWeaponObject* rifle = Make();
  EXPECT_FALSE(rifle->IsMMG());
  EXPECT_FALSE(belt.Initialized());
  rifle->SetEquipped(true);
  EXPECT_EQ(rifle->PlayAnimationOnPartition("Idle", -1, PlayerWeaponObject::kPartitionMMGBelt, 0.2f), 0);
  EXPECT_EQ(rifle->GetChoreographer().GetContext(&belt), nullptr);

  {
    PlayerWeaponObject first(Id("Gun"), 0, 0.0f);
    first.InitProperties(Id("Gun"));
    first.Init(Id("Gun"), 250, &owner_);
    ASSERT_TRUE(first.IsMMG());
    ASSERT_TRUE(belt.Initialized());
    ASSERT_TRUE(gun.Initialized());
    EXPECT_EQ(belt.GetIndex(), PlayerWeaponObject::kPartitionMMGBeltIndex);
    EXPECT_EQ(gun.GetIndex(), PlayerWeaponObject::kPartitionMMGIndex);
    // Not equipped, nothing plays.
    EXPECT_EQ(first.PlayAnimationOnPartition("Idle", -1, PlayerWeaponObject::kPartitionMMG, 0.2f), 1);
    // A second gun keeps the partitions as the first bound them.
    PlayerWeaponObject second(Id("Gun"), 0, 0.0f);
    second.InitProperties(Id("Gun"));
    second.Init(Id("Gun"), 250, &owner_);
    const ORVO::Character::Skeleton& skeleton = first.GetPoseSkeleton();
    struct Case {
      const char* joint;
      bool inBelt;
    };
    for (const Case& c : {Case{"character_root", false}, Case{"JO_fire", false}, Case{"JO_ammo_1", true},
                          Case{"JO_ammo_2", true}, Case{"JO_ammo_19", true}}) {
      const int joint = skeleton.FindJoint(c.joint);
      ASSERT_GE(joint, 0) << c.joint;
      EXPECT_EQ(belt.Contains(joint), c.inBelt) << c.joint;
      EXPECT_EQ(gun.Contains(joint), !c.inBelt) << c.joint;
    }
  }
  model_.reset();
  CDestructorQueue::Reset();
  PlayerWeaponObject::Shutdown();
  EXPECT_FALSE(belt.Initialized());
  EXPECT_FALSE(gun.Initialized());
}

// A model that is not equipped does not aim its weapon; one whose owner has no view
// to aim along leaves the aim alone too.
TEST_F(PlayerWeaponModel, AModelThatIsNotEquippedLeavesItsWeaponsAimAlone) {
  PlayerWeaponObject* model = Make();
  ASSERT_NE(model, nullptr);
  model->GetWeapon()->SetFiringDirection(CVector3(1.0f, 0.0f, 0.0f));
  model->BeginUpdate(1.0f);
  EXPECT_EQ(model->GetWeapon()->GetFiringDirection().x, 1.0f);
  EXPECT_EQ(model->GetFirePointJoint(), -1);
  model->SetEquipped(true);
  model->BeginUpdate(1.0f);
  // The owner is no player: no view to aim along.
  EXPECT_EQ(model->GetWeapon()->GetFiringDirection().x, 1.0f);
}

}  // namespace

// A model that is not a part of the player answers the animation scripts from itself:
// its weapon's clip, the modifiers fitted to its weapon, the upgrade being attached
// (only one its weapon carries) and its special-reload counter, read without counting.
TEST_F(PlayerWeaponModel, TheAnimationScriptsReadItsClipModifiersUpgradeAndReloadCounter) {
  PlayerWeaponObject* model = Make();
  ASSERT_NE(model, nullptr);
  ORVO::Anim::Pose::ScriptCharacter& scripts = *model->GetScriptCharacter();
  for (int clip : {0, 1, 5}) {
    model->SetAmmo(clip, 10);
    EXPECT_EQ(scripts.GetWeaponModelClip(), clip);
  }
  const uint32_t scopeId = ZQ::CRC32::CalcString("Scope");
  WeaponModifier scope;
  scope.m_id = scopeId;
  model->GetWeapon()->AddModifier(scope);
  EXPECT_TRUE(scripts.GetWeaponHasUpgrade(scopeId));
  EXPECT_FALSE(scripts.GetWeaponHasUpgrade(scopeId + 1));
  EXPECT_FALSE(scripts.GetAttachingUpgrade(scopeId));
  model->SetUpgradeBeingAttached(scopeId);
  EXPECT_TRUE(scripts.GetAttachingUpgrade(scopeId));
  model->SetUpgradeBeingAttached(scopeId + 1);
  EXPECT_FALSE(scripts.GetAttachingUpgrade(scopeId + 1));  // not fitted to its weapon
  model->GetWeapon()->RemoveModifier(scope);
  // Counted through the player, the parity alternates; read from the model, it stays.
  EXPECT_EQ(model->CountSpecialReload(), 0);
  EXPECT_EQ(model->CountSpecialReload(), 1);
  EXPECT_EQ(scripts.GetSpecialReloadCounter(), 0);
  EXPECT_EQ(scripts.GetSpecialReloadCounter(), 0);
}
