// The eleven fix-up phases of the level load, run one by one on the "Background"
// worker once the level's resource stream is read. Each brings up a group of level
// managers over the data the stream delivered.

#include "ai/GlobalAI.h"
#include "ai/squads/PlayerSquad.h"
#include "ai/rigs/RigManager.h"
#include "anim/AnimClasses.h"
#include "anim/data/AnimationData.h"
#include "audio/AsyncSoundBankMan.h"
#include "core/AllocInfo.h"
#include "core/Registry.h"
#include "core/ResourceTypeHandlers.h"
#include "effects/CBillboardManager.h"
#include "effects/CBloomFilter.h"
#include "effects/CBlurFilter.h"
#include "effects/CFont.h"
#include "effects/CGlare.h"
#include "effects/CPSManager.h"
#include "effects/CPostFilterManager.h"
#include "effects/CScreenFilters.h"
#include "effects/CSprite.h"
#include "effects/WeatherManager.h"
#include "game/CheckpointMgr.h"
#include "game/GameplayStatManager.h"
#include "game/flow/Game.h"
#include "game/flow/Level.h"
#include "game/flow/LevelData.h"
#include "game/flow/LevelLoad.h"
#include "game/flow/LevelPlayers.h"
#include "game/flow/LevelSettings.h"
#include "game/flow/LoadProgress.h"
#include "game/flow/StartUp.h"
#include "gfxlib/ZQGLLoader.h"
#include "objects/CBulletFactory.h"
#include "objects/CCharacterObject.h"
#include "objects/CWeaponFactory.h"
#include "objects/DumpObjects.h"
#include "objects/ObjectCreation.h"
#include "objects/IAnimObjectFactory.h"
#include "objects/LODManager.h"
#include "objects/MeshActorManager.h"
#include "objects/StaticObjectFactory.h"
#include "platform/os/OSReport.h"
#include "player/level/PlayerObjectives.h"
#include "player/weapon/PlayerWeaponModels.h"
#include "render/CAnimLightManager.h"
#include "render/CCharacterShadow.h"
#include "render/CDecalManager.h"
#include "render/CLight.h"
#include "render/CProjector.h"
#include "render/CShadowManager.h"
#include "render/CStaticMesh.h"
#include "render/CStripManager.h"
#include "render/LightVolumes.h"
#include "render/MotionData.h"
#include "render/RenderNodeFactory.h"
#include "render/TextureAsset.h"
#include "scene/CScene.h"
#include "scene/CSimNodeFactory.h"
#include "script/services/AmmoCountStore.h"
#include "script/sequences/CScriptedGag.h"
#include "script/services/PlacedCharacters.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/BSUtil.h"
#include "scriptobjects/FlexPropDatabase.h"
#include "scriptobjects/LevelPropertyDataFields.h"
#include "scriptobjects/TriggerObject.h"
#include "ui/CPauseMenu.h"
#include "vehicles/CVehicle.h"
#include "vehicles/SmartObjectManager.h"
#include "vehicles/VehicleFactory.h"
#include "world/CSkyBox.h"
#include "world/CWorldObject.h"
#include "world/HavokBase.h"

namespace {

// A phase's label opens a progress section and names its allocations.
class PhaseLabel {
 public:
  // Phases create this as a named local on their first line, because m_label lasts only as long as
  // the object. An unnamed temporary would be destroyed at the end of its own statement and cover
  // none of the phase's work. RunFixupIfOurs has just reported progress with a null name, so this
  // call is what puts the phase's name on the bar.
  explicit PhaseLabel(const char* label) : m_label(label) { Gameloop_UpdateProgress(label, kProgressOpenEnded); }

 private:
  AllocInfo m_label;
};

// Fields of the level's data record; 0 when the level stream brought no record.
int32_t LevelDataInt(uint32_t id) {
  // A field that holds 0 and a missing record look the same to the caller. The pool counts below
  // therefore all become 0 without a record, and the dropped-item capacity becomes 0, which stands
  // for the default.
  const LevelDataRecord* data = Level::GetLevelData();
  return data != nullptr ? data->GetInt(id) : 0;
}

// Fields of the data record shared by all levels.
int32_t CommonDataInt(uint32_t id) {
  const CommonDataRecord* data = Level::GetCommonData();
  return data != nullptr ? data->GetInt(id) : 0;
}

// The element picks one component of a vector field: the light direction is read with 0, 1 and 2,
// while a plain number such as the shadow alpha uses the default 0.
float LevelDataFloat(uint32_t id, int element = 0) {
  const LevelDataRecord* data = Level::GetLevelData();
  return data != nullptr ? data->GetFloat(id, element) : 0.0f;
}

// The irradiance volumes the level's property data carries become the volumes the lit
// objects' managers look their numbers up in; a level without them (or whose property
// data or volumes are refused, with a message naming them) lights its objects by the
// default volume.
void LoadLevelLightVolumes() {
  // Freed before any test, so each early return below leaves the table empty instead of holding
  // the volumes of the level played before.
  g_LightVolumes.Free();
  const LevelDataRecord* data = Level::GetLevelData();
  uint32_t size = 0;
  const void* block = data != nullptr ? data->GetAssetBlock(LevelPropertyDataField::kPropertyBlock, &size) : nullptr;
  const PropertyDataFormat::BPDHeader* header = propertydata::FlexPropDatabase::GetHeader();
  const uint32_t count = propertydata::FlexPropDatabase::GetNumLightVolumes();
  // The header and the count come from the property database, the block from the level record.
  // Only when both pointers are the same address do the count and the volume list describe this
  // block, so a database that holds no data or another block's data loads nothing.
  if (block == nullptr || header != block || count == 0) return;
  g_LightVolumes.LoadRecords(block, size, header->lightVolumes, count, "the level's property data");
}

// First in g_FixupCallbacks, so the later phases can rely on what is started here. The decal
// manager is brought up in two steps: Init here, then LevelStart in the Effects phase.
void Gameloop_LoadLevel_Fixup_Phase02() {
  PhaseLabel label("Shell");
  System::Registry::Manager::GetSingleton()->Startup();
  CDecalManager::Init();
  CSprite::Startup();
  CFont::Startup();
  Loading::ResourceManager::DefaultType::Startup();
  kestrel::anim::InitMotionGraph();
  MotionData::Startup();
  PlayerWeaponModels::Startup();
  g_PauseScreen.Init();
}

void Gameloop_LoadLevel_Fixup_Phase03() {
  PhaseLabel label("Objects");
  CreateHavokWorld();
  LODManager::Init();
  // Pools are sized from the level record before anything is created from them. With no level
  // record the four node counts are all 0.
  RenderNodeFactory::Init(RenderNodeFactory::Counts{LevelDataInt(LevelDataRecord::kRenderNodeCounts[0]),
                                                    LevelDataInt(LevelDataRecord::kRenderNodeCounts[1]),
                                                    LevelDataInt(LevelDataRecord::kRenderNodeCounts[2]),
                                                    LevelDataInt(LevelDataRecord::kRenderNodeCounts[3])});
  IAnimObjectFactory::GetSingleton()->Init(IAnimObjectFactory::Counts{LevelDataInt(LevelDataRecord::kSoldierCount),
                                                                     LevelDataInt(LevelDataRecord::kAvatarBodyCount),
                                                                     LevelDataInt(LevelDataRecord::kPlayerWeaponCount)});
  // Two of the counts are the level's own, but the recycled thrown objects are counted in the
  // record shared by all levels, so changing that number affects every level.
  StaticObjectFactory::Init(
      StaticObjectFactory::Counts{LevelDataInt(LevelDataRecord::kStaticObjectCount),
                                  LevelDataInt(LevelDataRecord::kThrownObjectCount),
                                  CommonDataInt(CommonDataRecord::kRecycledThrownObjectCount)});
  // The soldier cap is the level's soldier pool (at most 30); the dropped items start
  // empty, in a container of the level's capacity, which restarts keep.
  CDumpObjectContainer::GetSingleton().SetCapacity(Gameloop_LevelDroppedItemCapacity());
  // The capacity is read back from the soldier pool, so this has to stay after
  // IAnimObjectFactory's Init, which receives the level's soldier count. Reading the pool rather
  // than the record again keeps the creators' cap equal to what the pool really holds.
  InitObjectCreators(IAnimObjectFactory::GetSingleton()->GetSoldierPool().GetCapacity());
  MeshActor::Manager::PostInit();
  ORVO::ZQGLLoader::ReleaseDynamicLoaders();
  CSimNodeFactory::RegisterAssets();
  SmartObject::Manager::Init();
  VehicleFactory::Startup();
  CVehicle::Reset();
  AmmoCountStore::Reset();
  CStripManager::LevelStart();
  CAnimLightManager::Init(LevelDataInt(LevelDataRecord::kAnimLightPoolSize));
  CBillboardManager::Init();
  GameplayStatManager::Startup();
}

void Gameloop_LoadLevel_Fixup_Phase04() {
  PhaseLabel label("Effects");
  CPSManager::Startup();
  WeatherManager::Startup();
  CCharacterObject::Startup();
  CProjector::FixupData();
  CCharacterShadow::SetLevelShadowAlpha(LevelDataFloat(LevelDataRecord::kShadowAlpha));
  CGlare::Init();
  // The shape may be null, when the level has no usable specular map, and the direction is (0, 0,
  // 0) when there is no level record, so CLight::Startup has to accept both.
  CLight::Startup(Gameloop_LevelSpecularMapShape(), CVector3{LevelDataFloat(LevelDataRecord::kSpecularLightDirection, 0),
                                    LevelDataFloat(LevelDataRecord::kSpecularLightDirection, 1),
                                    LevelDataFloat(LevelDataRecord::kSpecularLightDirection, 2)});
  CDecalManager::LevelStart();
  // Init comes before the filters are added. Each filter names its stage: bloom, sniper scope and
  // blur go before the hands, while grain, end of level and black and white go after them.
  CPostFilterManager::Init();
  CPostFilterManager::AddPostFilter(CBloomFilter::GetSingleton(), CPostFilterManager::kBeforeHands);
  CPostFilterManager::AddPostFilter(CSniperScopeFilter::GetSingleton(), CPostFilterManager::kBeforeHands);
  CPostFilterManager::AddPostFilter(CBlurFilter::GetSingleton(), CPostFilterManager::kBeforeHands);
  CPostFilterManager::AddPostFilter(CGrain::GetSingleton(), CPostFilterManager::kAfterHands);
  CPostFilterManager::AddPostFilter(CEndOfLevelFilter::GetSingleton(), CPostFilterManager::kAfterHands);
  CPostFilterManager::AddPostFilter(CBlackAndWhiteFilter::GetSingleton(), CPostFilterManager::kAfterHands);
  CShadowManager::GetSingleton();
}

// Does nothing beyond showing its label, yet it needs its entry in the table. The table's size is
// fixed at kFixupCount, and RunFixupIfOurs calls the entry's function without a null test, so a
// dropped entry would leave a null pointer at the end.
void Gameloop_LoadLevel_Fixup_Phase05() { PhaseLabel label("Weapons"); }

// The sky meshes and position of the level data, each mesh with the size of the asset
// block it was loaded into.
CSkyBox::LevelSky LevelSkyData() {
  CSkyBox::LevelSky sky;
  const LevelDataRecord* data = Level::GetLevelData();
  // Without a record the caller gets the sky as LevelSky's own constructor left it, and the skybox
  // is still created from that.
  if (data == nullptr) return sky;
  for (int i = 0; i < 2; ++i) {
    sky.meshes[i] = static_cast<StaticMesh*>(data->GetAssetBlock(LevelDataRecord::kSkyMeshes[i], &sky.meshBytes[i]));
  }
  sky.position = CVector3(data->GetFloat(LevelDataRecord::kSkyPosition, 0),
                          data->GetFloat(LevelDataRecord::kSkyPosition, 1),
                          data->GetFloat(LevelDataRecord::kSkyPosition, 2));
  return sky;
}

// The sky data is gathered first, then the instance is created for g_screen and handed to the
// scene, all on the worker while the main thread keeps drawing loading frames.
void Gameloop_LoadLevel_Fixup_Phase08() {
  PhaseLabel label("Skybox");
  CScene::g_scene.SetSkyBox(CSkyBox::CreateInstance(&g_screen, LevelSkyData()));
}

void Gameloop_LoadLevel_Fixup_Phase09() {
  PhaseLabel label("Unload Relocation");
  CStaticMesh::UnloadRelocationFile();
}

// The level's resident clip bank travels in the level data record as a serialised
// image (an asset of the level stream); a level without one, or whose image is
// refused, plays no clip of its own.
void Gameloop_LoadLevel_Fixup_Animation() {
  // This phase has no PhaseLabel, so it opens no named progress section of its own.
  const LevelDataRecord* data = Level::GetLevelData();
  if (data == nullptr) {
    // Returning without this call would leave the previous level's resident bank in place, since
    // the install below is the only other step here that replaces it.
    ORVO::Character::AnimationBank::ForgetResident();
    return;
  }
  // A record without the asset still comes this way. Nothing is tested here, so InstallResident is
  // the one that accepts or refuses the image; the text names the source in its message.
  ORVO::Character::AnimationBank::InstallResident(data->GetAsset(LevelDataRecord::kAnimationBank),
                                                  data->GetAssetSize(LevelDataRecord::kAnimationBank),
                                                  "the level's animation bank");
}

void Gameloop_LoadLevel_Fixup_Phase06() {
  PhaseLabel label("AI");
  PlayerObjectives::Instance()->Reset();
  CScriptedGag::InitGagActions();
  const Level* level = Game::s_Game.levelInfo.GetCurrentLevel();
  // The squad count comes from the level definition, not from the streamed record, so it is
  // available even when the stream brought no data record.
  AI::GlobalAI::Startup(level != nullptr ? level->squadCount : AI::GlobalAI::kDefaultSquadCount);
  CWeaponFactory::Init();
  // Scripting is initialised here but set running only near the end of the phase, after the light
  // volumes, the rigs and the bullet factory are in place. Code added between the two calls should
  // not expect scripts to be running.
  BSUtilInitScriptingSystem(false);
  LoadLevelLightVolumes();
  AI::RuntimeRig::RigManager::Startup();
  uint32_t tracerShapeSize = 0;
  const LevelDataRecord* data = Level::GetLevelData();
  const void* tracerShape =
      data != nullptr ? data->GetAssetBlock(LevelDataRecord::kTracerShape, &tracerShapeSize) : nullptr;
  // With no level record the factory is given a null shape and size 0; the size otherwise belongs
  // to the same block as the pointer.
  CBulletFactory::Init(tracerShape, tracerShapeSize);
  BSUtilSetScriptingSystemState(SCRIPT_SYSTEM_STATE_RUNNING);
  // Has to follow the switch to the running state. The Player and World phases come later in the
  // table, so a script that reacts at once cannot count on the players or compartments.
  // Gameloop_LoadLevel sends a separate level-start message to group 0 once the load has ended.
  TriggerEveryScriptedTrigger(ScriptEvent::kLevelStart);
  SmartObject::Manager::UpdateInstances();
}

void Gameloop_LoadLevel_Fixup_Phase07() {
  PhaseLabel label("Player");
  // The squad is started before the players are created, so it is ready when they appear.
  PlayerSquad::Startup();
  CreateLevelPlayers();
}

// The shared compartment's image and collision file of the level data, each with the
// size of the asset block it was loaded into.
CCompartment::SharedFiles LevelSharedCompartment() {
  CCompartment::SharedFiles files;
  const LevelDataRecord* data = Level::GetLevelData();
  // Returns the structure as constructed, so SetSharedFiles is called even for a level without a
  // record.
  if (data == nullptr) return files;
  files.image = static_cast<CPTHeader*>(data->GetAssetBlock(LevelDataRecord::kSharedCompartmentImage, &files.imageBytes));
  files.collision = data->GetAssetBlock(LevelDataRecord::kSharedCollision, &files.collisionBytes);
  return files;
}

void Gameloop_LoadLevel_Fixup_Phase10() {
  PhaseLabel label("World");
  LoadLevelSettings();
  // The shared files are set before the compartments are requested, so that no request is made
  // against a world that lacks them.
  if (g_pWorld != nullptr) g_pWorld->SetSharedFiles(LevelSharedCompartment());
  // The requests made here may outlive this phase. The main thread waits for them in
  // StepCompartments, which keeps updating the world until its count of pending requests is 0.
  AcquireLevelCompartments();
  CScene::g_scene.SetWorld(g_pWorld);
}

// The last entry: once it returns, the index becomes 11 and the main thread leaves the fix-up
// state. Compartments requested by the World phase may still be pending now, so code here must not
// assume that the rooms are loaded.
void Gameloop_LoadLevel_Fixup_Phase11() {
  StartEveryAvatar();
  const CheckpointMgr* checkpoints = CheckpointMgr::GetSingleton();
  // True only when a checkpoint manager exists and is restoring a checkpoint; without a manager
  // the characters are placed as for a fresh start.
  PlacedCharacters::Spawn(checkpoints != nullptr && checkpoints->RestoringCheckpoint());
}

}  // namespace

const void* Gameloop_LevelSpecularMapShape() {
  const LevelDataRecord* data = Level::GetLevelData();
  if (data == nullptr) return nullptr;
  uint32_t size = 0;
  const void* asset = data->GetAssetBlock(LevelDataRecord::kSpecularMap, &size);
  // The asset is passed on with its size even if the record has none, leaving TextureAssetShape to
  // decide between a shape and null and to use the given name in its report.
  return TextureAssetShape(asset, size, "level data SpecularMap");
}

int32_t Gameloop_CheckDroppedItemCapacity(int32_t capacity, const char* streamPath) {
  // Both ends are allowed. 0 passes silently as the request for the default, kMaxCapacity passes
  // unchanged, and -1 or kMaxCapacity + 1 is reported and becomes 0.
  if (capacity >= 0 && capacity <= CDumpObjectContainer::kMaxCapacity) return capacity;
  OSReport("%s: the level data's DroppedItemCapacity %d is outside 0 to %d; the default %d is used\n", streamPath,
           capacity, CDumpObjectContainer::kMaxCapacity, CDumpObjectContainer::kCapacity);
  return 0;
}

int32_t Gameloop_LevelDroppedItemCapacity() {
  // The stream is already closed when the fix-ups run, but CloseLevelStream leaves the path in
  // place, so the message can still name it. A level without a record gives 0, which is accepted
  // without a message.
  return Gameloop_CheckDroppedItemCapacity(LevelDataInt(LevelDataRecord::kDroppedItemCapacity),
                                           Gameloop_LevelStreamPath());
}

// The order of the entries is the order of execution, whatever the numbers in the names: index 4
// runs Phase08 and index 7 runs Phase06. A 1 gives the phase to the worker, while a 0 would have
// StepFixups run it on the main thread. The index is stored only after a phase returns, so phases
// never overlap, and a main thread that reads 11 also sees everything they wrote. They do run
// alongside the main thread's input updates and loading frames, so a phase must not change what
// those use without care.
const SFixupCallback g_FixupCallbacks[kFixupCount] = {
    {1, Gameloop_LoadLevel_Fixup_Phase02},  {1, Gameloop_LoadLevel_Fixup_Phase03},
    {1, Gameloop_LoadLevel_Fixup_Phase04},  {1, Gameloop_LoadLevel_Fixup_Phase05},
    {1, Gameloop_LoadLevel_Fixup_Phase08},  {1, Gameloop_LoadLevel_Fixup_Phase09},
    {1, Gameloop_LoadLevel_Fixup_Animation}, {1, Gameloop_LoadLevel_Fixup_Phase06},
    {1, Gameloop_LoadLevel_Fixup_Phase07},  {1, Gameloop_LoadLevel_Fixup_Phase10},
    {1, Gameloop_LoadLevel_Fixup_Phase11},
};
