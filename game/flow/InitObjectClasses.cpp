/*
 * Runs the one-time set-up of the engine's and the game's classes from a single ordered table.
 * Each entry pairs a printable name with a small function that takes the screen, which lets set-up
 * steps with different signatures share one loop. InitObjectClasses walks the table from front to
 * back under its own allocation label, then puts the caller's label back.
 * ObjectClassRegistrationOrder exposes the same table for reading, so the order reported and the
 * order run cannot drift apart.
 */
#include "game/flow/InitObjectClasses.h"

#include <array>

#include "ai/GlobalAI.h"
#include "ai/squads/PlayerSquad.h"
#include "anim/AnimClasses.h"
#include "anim/TaskFactory.h"
#include "audio/CSavedSoundData.h"
#include "core/AssetTable.h"
#include "core/ResourceManager.h"
#include "core/ResourceTypeHandlers.h"
#include "core/StreamManager.h"
#include "core/VOP.h"
#include "effects/BackBufferCopy.h"
#include "effects/CBillboardManager.h"
#include "effects/CEnvmap.h"
#include "effects/CFader.h"
#include "effects/CFont.h"
#include "effects/CGlare.h"
#include "effects/CPSManager.h"
#include "effects/CPostFilterManager.h"
#include "effects/CRefraction.h"
#include "effects/CSprite.h"
#include "effects/CSpriteRenderNode.h"
#include "effects/WeatherManager.h"
#include "game/CheckpointMgr.h"
#include "game/GameplayStatManager.h"
#include "game/flow/Level.h"
#include "game/flow/Views.h"
#include "objects/CAnimObject.h"
#include "objects/CCharacterObject.h"
#include "objects/CProjectileBullet.h"
#include "objects/CThrownBullet.h"
#include "objects/CWeapon.h"
#include "objects/IAnimObjectFactory.h"
#include "objects/LODManager.h"
#include "objects/MeshActorManager.h"
#include "objects/StaticObjectFactory.h"
#include "player/airdrop/ConstraintPlanner.h"
#include "player/control/LookAtController.h"
#include "player/body/PlayerArms.h"
#include "player/body/PlayerLegs.h"
#include "player/weapon/PlayerWeaponModels.h"
#include "render/CCamera.h"
#include "render/CDecalManager.h"
#include "render/CDrawContextZQGL.h"
#include "render/CFog.h"
#include "render/CLight.h"
#include "render/CProjector.h"
#include "render/CRigidRenderNode.h"
#include "render/CStaticMesh.h"
#include "render/CStripManager.h"
#include "render/GlobalColorModifier.h"
#include "render/MotionData.h"
#include "scene/CDestructorQueue.h"
#include "scriptobjects/PropertyCreationCallbackObject.h"
#include "ui/hud/CFontManager.h"
#include "ui/hud/HeadsUpDisplays.h"
#include "vehicles/SmartObjectManager.h"
#include "vehicles/SmartObjectRegistry.h"
#include "vehicles/VehicleFactory.h"
#include "world/CCompartment.h"
#include "world/CSkyBox.h"
#include "world/CollisionDefinition.h"
#include "world/StaticCollisionDefinition.h"

namespace {

// Position in this array is the run order: CSpriteRenderNode is entry 8 and CSprite entry 32, so
// the render node is set up first. Moving a line therefore changes what has already been
// initialised when a step runs. The size is written out and has to follow the list: one
// initialiser too many does not compile, but one too few does, and leaves a value-initialised
// entry at the end that the loop would still try to call. When adding a class, raise 63 to 64
// together with the new line. The names are labels and need not match the function called, as with
// PlayerWeaponObject, which runs PlayerWeaponModels::InitClass.
constexpr std::array<ObjectClassEntry, 63> kObjectClasses = {{
    {"PropertyCreationCallbackObject::InitClass",
     [](CScreen*) { PropertyCreationCallbackObject::InitClass(); }},
    {"Vantor::ResourceManager::Initialize",
     [](CScreen*) { Vantor::ResourceManager::Initialize(); }},
    {"LODManager::InitClass", [](CScreen*) { LODManager::InitClass(); }},
    {"ORVO::Anim::Pose::TaskFactory::InitClass",
     [](CScreen*) { ORVO::Anim::Pose::TaskFactory::InitClass(); }},
    {"RTRMotionGraph::InitClass", [](CScreen*) { kestrel::anim::InitMotionGraphClass(); }},
    {"ORVO::Anim::Control::RagdollControlInfo::InitClass",
     [](CScreen*) { kestrel::anim::InitRagdollControlClass(); }},
    {"GetGlobalCamera", [](CScreen*) { GetGlobalCamera(); }},
    {"CSpriteRenderNode::InitClass", [](CScreen*) { CSpriteRenderNode::InitClass(); }},
    {"CRigidRenderNode::InitClass", [](CScreen*) { CRigidRenderNode::InitClass(); }},
    {"CCharacterObject::InitClass", [](CScreen*) { CCharacterObject::InitClass(); }},
    {"System::AssetTable::InitClass", [](CScreen*) { System::AssetTable::InitClass(); }},
    {"Loading::ResourceManager::DefaultType::InitClass",
     [](CScreen*) { Loading::ResourceManager::DefaultType::InitClass(); }},
    {"MotionData::InitClass", [](CScreen*) { MotionData::InitClass(); }},
    {"StreamManager::InitClass", [](CScreen*) { StreamManager::InitClass(); }},
    {"StaticObjectFactory::InitClass", [](CScreen*) { StaticObjectFactory::InitClass(); }},
    {"MeshActor::Manager::InitClass", [](CScreen*) { MeshActor::Manager::InitClass(); }},
    {"SmartObject::Manager::InitClass", [](CScreen*) { SmartObject::Manager::InitClass(); }},
    {"IAnimObjectFactory::InitClass", [](CScreen*) { IAnimObjectFactory::InitClass(); }},
    {"PlayerWeaponObject::InitClass", [](CScreen*) { PlayerWeaponModels::InitClass(); }},
    {"PlayerArms::InitClass", [](CScreen*) { PlayerArms::InitClass(); }},
    {"PlayerLegs::InitClass", [](CScreen*) { PlayerLegs::InitClass(); }},
    {"CProjector::InitClass", [](CScreen*) { CProjector::InitClass(); }},
    {"CWeapon::InitClass", [](CScreen*) { CWeapon::InitClass(); }},
    {"CDecalManager::InitClass", [](CScreen*) { CDecalManager::InitClass(); }},
    {"CStripManager::InitClass", [](CScreen*) { CStripManager::InitClass(); }},
    {"GlobalColorModifier::InitClass", [](CScreen*) { GlobalColorModifier::InitClass(); }},
    {"CDrawContextZQGL::InitClass", [](CScreen*) { CDrawContextZQGL::InitClass(); }},
    {"CCamera::InitClass", [](CScreen*) { CCamera::InitClass(); }},
    {"CCompartment::InitClass", [](CScreen* screen) { CCompartment::InitClass(screen); }},
    {"Level::InitClass", [](CScreen*) { Level::InitClass(); }},
    {"CStaticMesh::InitClass", [](CScreen* screen) { CStaticMesh::InitClass(screen); }},
    {"CSprite::InitClass", [](CScreen* screen) { CSprite::InitClass(screen); }},
    {"CAnimObject::InitClass", [](CScreen* screen) { CAnimObject::InitClass(screen); }},
    {"CSkyBox::InitClass", [](CScreen*) { CSkyBox::InitClass(); }},
    {"CProjectileBullet::InitClass", [](CScreen* screen) { CProjectileBullet::InitClass(screen); }},
    {"CThrownBullet::InitClass", [](CScreen*) { CThrownBullet::InitClass(); }},
    {"CPSManager::InitClass", [](CScreen* screen) { CPSManager::InitClass(screen); }},
    {"CLight::InitClass", [](CScreen*) { CLight::InitClass(); }},
    {"CFog::InitClass", [](CScreen*) { CFog::InitClass(); }},
    {"CBillboardManager::InitClass", [](CScreen*) { CBillboardManager::InitClass(); }},
    {"SmartObject::Registry::InitClass", [](CScreen*) { SmartObject::Registry::InitClass(); }},
    {"CFont::InitClass", [](CScreen* screen) { CFont::InitClass(screen); }},
    {"CFontManager::InitClass", [](CScreen*) { CFontManager::InitClass(); }},
    {"CRefraction::InitClass", [](CScreen*) { CRefraction::InitClass(); }},
    {"CPostFilterManager::InitClass", [](CScreen*) { CPostFilterManager::InitClass(); }},
    {"BackBufferCopy::InitClass", [](CScreen*) { BackBufferCopy::InitClass(); }},
    {"CEnvmap::InitClass", [](CScreen*) { CEnvmap::InitClass(); }},
    {"CFader::InitClass", [](CScreen*) { CFader::InitClass(); }},
    {"Physics::Character::CollisionDefinition::InitClass",
     [](CScreen*) { Physics::Character::CollisionDefinition::InitClass(); }},
    {"Physics::StaticObject::CollisionDefinition::InitClass",
     [](CScreen*) { Physics::StaticObject::CollisionDefinition::InitClass(); }},
    {"CDestructorQueue::InitClass", [](CScreen*) { CDestructorQueue::InitClass(); }},
    {"CHeadsUpDisplay::InitClass", [](CScreen*) { HeadsUpDisplays::InitClass(); }},
    {"CGlare::InitClass", [](CScreen*) { CGlare::InitClass(); }},
    {"VehicleFactory::InitClass", [](CScreen*) { VehicleFactory::InitClass(); }},
    {"AI::GlobalAI::InitClass", [](CScreen*) { AI::GlobalAI::InitClass(); }},
    {"GameplayStatManager::InitClass", [](CScreen*) { GameplayStatManager::InitClass(); }},
    {"WeatherManager::InitClass", [](CScreen*) { WeatherManager::InitClass(); }},
    {"PlayerSquad::InitClass", [](CScreen*) { PlayerSquad::InitClass(); }},
    {"CheckpointMgr::InitClass", [](CScreen*) { CheckpointMgr::InitClass(); }},
    {"CinematicTools::LookAtController::InitClass",
     [](CScreen*) { CinematicTools::LookAtController::InitClass(); }},
    {"AirDrop::ConstraintPlanner::InitClass",
     [](CScreen*) { AirDrop::ConstraintPlanner::InitClass(); }},
    {"AI::ObjectAvoidance::ObjectAvoidanceMovementStrategy::InitClass",
     [](CScreen*) { kestrel::anim::InitObjectAvoidanceClass(); }},
    {"CSavedSoundData::InitClass", [](CScreen*) { CSavedSoundData::InitClass(); }},
}};

}  // namespace

// Returns a view, not a copy. The array has static storage, so the span stays valid for the whole
// run, and its elements are const, so a caller can inspect the order but not change it. Reading it
// runs none of the steps.
std::span<const ObjectClassEntry> ObjectClassRegistrationOrder() { return kObjectClasses; }

// The screen is handed to every entry as it came, without a null check. Seven of the 63 pass it on
// (CCompartment, CStaticMesh, CSprite, CAnimObject, CProjectileBullet, CPSManager and CFont); the
// other lambdas ignore the argument. No record is kept of an earlier call, so each call goes
// through the whole table again.
void InitObjectClasses(CScreen* screen) {
  // Read before the next line overwrites it, since this local is the only place here that
  // remembers the caller's label.
  const char* previousLabel = VOP_getallocid();
  // Set once for the whole loop, not per entry: a step that changed the label and did not put it
  // back would leave its own in force for the steps after it.
  VOP_setallocid("InitObjectClasses");
  for (const ObjectClassEntry& entry : kObjectClasses) {
    // No result is collected, so the loop cannot stop early on a failed step; an entry that
    // returns is followed by the next one.
    entry.initClass(screen);
  }
  // Restores the caller's label whatever the steps did to it, so later allocations are not
  // labelled as class set-up.
  VOP_setallocid(previousLabel);
}
