// The class registration list runs the classes' start-up in the order that decides
// which resource handler wins a type, and leaves the allocation label as it was.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CRC32.h"
#include "core/ResourceManager.h"
#include "core/VOP.h"
#include "game/flow/InitObjectClasses.h"
#include "render/CNormColor.h"
#include "scriptobjects/PropertyCreationCallbackObject.h"
#include "render/CCharacterShadow.h"
#include "render/CStripManager.h"
#include "render/GlobalColorModifier.h"
#include "objects/CProjectileBullet.h"
#include "objects/CWeaponFactory.h"
#include "objects/HeadLip.h"
#include "objects/StaticObjectFactory.h"
#include "objects/WeaponProperties.h"
#include "render/CCamera.h"

namespace {

// Written out by hand instead of being derived from the registration list, so that adding,
// removing or moving an entry there fails the test until this table is changed to match. Check
// which handler should win a shared type before changing the order here.
const char* const kExpectedOrder[] = {
    "PropertyCreationCallbackObject::InitClass",
    "Vantor::ResourceManager::Initialize",
    "LODManager::InitClass",
    "ORVO::Anim::Pose::TaskFactory::InitClass",
    "RTRMotionGraph::InitClass",
    "ORVO::Anim::Control::RagdollControlInfo::InitClass",
    "GetGlobalCamera",
    "CSpriteRenderNode::InitClass",
    "CRigidRenderNode::InitClass",
    "CCharacterObject::InitClass",
    "System::AssetTable::InitClass",
    "Loading::ResourceManager::DefaultType::InitClass",
    "MotionData::InitClass",
    "StreamManager::InitClass",
    "StaticObjectFactory::InitClass",
    "MeshActor::Manager::InitClass",
    "SmartObject::Manager::InitClass",
    "IAnimObjectFactory::InitClass",
    "PlayerWeaponObject::InitClass",
    "PlayerArms::InitClass",
    "PlayerLegs::InitClass",
    "CProjector::InitClass",
    "CWeapon::InitClass",
    "CDecalManager::InitClass",
    "CStripManager::InitClass",
    "GlobalColorModifier::InitClass",
    "CDrawContextZQGL::InitClass",
    "CCamera::InitClass",
    "CCompartment::InitClass",
    "Level::InitClass",
    "CStaticMesh::InitClass",
    "CSprite::InitClass",
    "CAnimObject::InitClass",
    "CSkyBox::InitClass",
    "CProjectileBullet::InitClass",
    "CThrownBullet::InitClass",
    "CPSManager::InitClass",
    "CLight::InitClass",
    "CFog::InitClass",
    "CBillboardManager::InitClass",
    "SmartObject::Registry::InitClass",
    "CFont::InitClass",
    "CFontManager::InitClass",
    "CRefraction::InitClass",
    "CPostFilterManager::InitClass",
    "BackBufferCopy::InitClass",
    "CEnvmap::InitClass",
    "CFader::InitClass",
    "Physics::Character::CollisionDefinition::InitClass",
    "Physics::StaticObject::CollisionDefinition::InitClass",
    "CDestructorQueue::InitClass",
    "CHeadsUpDisplay::InitClass",
    "CGlare::InitClass",
    "VehicleFactory::InitClass",
    "AI::GlobalAI::InitClass",
    "GameplayStatManager::InitClass",
    "WeatherManager::InitClass",
    "PlayerSquad::InitClass",
    "CheckpointMgr::InitClass",
    "CinematicTools::LookAtController::InitClass",
    "AirDrop::ConstraintPlanner::InitClass",
    "AI::ObjectAvoidance::ObjectAvoidanceMovementStrategy::InitClass",
    "CSavedSoundData::InitClass",
};

// Reads only the names in the list and runs no start-up, so it checks the declared order and not
// the effects of the calls.
TEST(InitObjectClasses, ClassesRegisterInTheFixedOrder) {
  std::vector<std::string> order;
  for (const ObjectClassEntry& entry : ObjectClassRegistrationOrder()) order.emplace_back(entry.name);
  // Comparing whole vectors also compares their lengths, so a missing or extra entry fails as
  // surely as a swapped one.
  EXPECT_EQ(order, std::vector<std::string>(std::begin(kExpectedOrder), std::end(kExpectedOrder)));
}

TEST(InitObjectClasses, RunsUnderItsOwnLabelAndRestoresTheCallersLabel) {
  VOP_setallocid("caller");
  // Every test that needs the start-up calls it itself and so can run alone or in any order. In a
  // shared process the start-up therefore runs several times and has to bear being repeated.
  InitObjectClasses(nullptr);
  // Compares the text of the label, not the pointer, so the restored label may live in different
  // storage.
  EXPECT_STREQ(VOP_getallocid(), "caller");
}

TEST(InitObjectClasses, RegistersTheProjectorDecalAndStripRecordHandlers) {
  InitObjectClasses(nullptr);
  // Handlers are looked up by an id built from the type's name, and a null result means that
  // nothing was registered for that type. The name is streamed into the message to show which of
  // the three is missing.
  for (const char* type : {"ProjectorType", "DecalType", "StripType"})
    EXPECT_NE(Vantor::ResourceManager::g_Handlers.Find(Vantor::ResourceManager::Id(type)), nullptr) << type;
}

TEST(InitObjectClasses, RegistersTheAnimatedObjectAndMeshActorRecordHandlers) {
  InitObjectClasses(nullptr);
  for (const char* type : {"AnimObjectType", "LightAnimObjectType", "MeshActorType"})
    EXPECT_NE(Vantor::ResourceManager::g_Handlers.Find(Vantor::ResourceManager::Id(type)), nullptr) << type;
  // Both animated-object types reach the one handler.
  EXPECT_EQ(Vantor::ResourceManager::g_Handlers.Find(Vantor::ResourceManager::Id("AnimObjectType"))->handler,
            Vantor::ResourceManager::g_Handlers.Find(Vantor::ResourceManager::Id("LightAnimObjectType"))->handler);
  // This registry is separate from the resource handlers and is keyed by the CRC32 of the name, so
  // the lookup has to hash the string in the same way.
  EXPECT_NE(PropertyCreationCallbackObject::Find(ZQ::CRC32::CalcString("CameraAttachNode")), nullptr);
}

// The graphics state start-up leaves: the global colour scale and offset at their
// defaults, the shadows' fade distances squared (from 17 and 7), and the strip manager.
TEST(InitObjectClasses, LeavesTheGraphicsStartUpState) {
  InitObjectClasses(nullptr);
  const CNormColor scale = GlobalColorModifier::GetScale();
  const CNormColor offset = GlobalColorModifier::GetOffset();
  // Holds the fade values in squared form. The far distance 17 gives 289, and the start lies 7
  // nearer, at 10, which gives 100. The last value is the reciprocal of the difference of the
  // squares, 1 / (289 - 100) = 1 / 189, and not of the squared difference, which would be 1 / 49.
  const struct {
    const char* name;
    float value, expected;
  } cases[] = {
      {"scale r", scale.r, 1.0f},          {"scale a", scale.a, 1.0f},
      {"offset r", offset.r, 0.0f},        {"offset a", offset.a, 0.0f},
      {"fade distance²", g_FadeDistanceSq, 289.0f}, {"fade start²", g_FadeStartSq, 100.0f},
      {"1 / fade range²", g_OneOverFadeRangeSq, 1.0f / 189.0f},
  };
  for (const auto& c : cases) EXPECT_FLOAT_EQ(c.value, c.expected) << c.name;
  // The manager is created by the start-up, so code that uses the singleton depends on
  // InitObjectClasses having run.
  EXPECT_NE(CStripManager::GetSingleton(), nullptr);
}

// The object classes' start-up state before the first level: the wide view's half
// angle, the enemy-weapon field ids, empty pools that refuse allocation, empty
// lip-sync tables.
TEST(InitObjectClasses, LeavesTheObjectClassesEmptyAndTheirFieldIdsSet) {
  InitObjectClasses(nullptr);
  // The expected angle is written to four decimals, so it is compared within 1e-4 and not for
  // exact equality.
  EXPECT_NEAR(DEFAULT_HALF_HFOV_WIDE, 43.0335f, 1e-4f);
  using ResourceManager::EnemyWeaponHandler;
  // Pairs each stored field id with the name it must be the CRC32 of. Renaming a field on one side
  // only would leave the id pointing at nothing, and the mismatch shows up here under the field's
  // name.
  const struct {
    uint32_t id;
    const char* name;
  } fields[] = {
      {EnemyWeaponHandler::sMeshFieldID, "Mesh"},
      {EnemyWeaponHandler::sAuthoredTransitionStateFieldID, "AuthoredTransitionState"},
      {EnemyWeaponHandler::sMuzzleFlashFieldID, "MuzzleFlashScale"},
      {EnemyWeaponHandler::sMuzzleParticleFieldID, "MuzzleParticle"},
      {EnemyWeaponHandler::sMuzzleFlashMeshFieldID, "MuzzleFlashMesh"},
      {EnemyWeaponHandler::sDroppedPlayerWeaponFieldID, "DroppedPlayerWeapon"},
  };
  for (const auto& field : fields) EXPECT_EQ(field.id, ZQ::CRC32::CalcString(field.name)) << field.name;
  EXPECT_EQ(CProjectileBullet::kTracerColor, 0xFFFFFF7Fu);

  // The start-up leaves both pools with no capacity at all, which differs from a pool that has
  // room but no objects in use: nothing can be allocated from them in this state.
  for (GameObjectFactory* pool : {&CWeaponFactory::GetPool(), &StaticObjectFactory::GetStaticObjectPool()}) {
    EXPECT_EQ(pool->GetCapacity(), 0);
    EXPECT_EQ(pool->GetUsed(), 0);
  }
  // With a capacity of 0 there is no slot to hand out, so creation reports failure by returning
  // null. Code that creates objects this early has to expect that result.
  EXPECT_EQ(StaticObjectFactory::CreateStaticObject(ZQ::CRC32::CalcString("Crate"), 0, nullptr, nullptr, -1), nullptr);

  // An unused entry is recognised by its speaker testing false.
  for (const HeadLip::Handle& entry : HeadLip::g_SoldierLipsyncHandles) EXPECT_FALSE(entry.speaker);
  for (const SoldierJawInfo& slot : HeadLip::g_setOfLipSyncSoldiers) {
    // A free slot holds -1 in its handle, so zero-filled memory would not count as an empty table.
    // The fields are read through load(), as the slots keep them in atomic form.
    EXPECT_EQ(slot.handle.load(), -1);
    EXPECT_EQ(slot.jaw.load(), 0.0f);
  }
}

}  // namespace
