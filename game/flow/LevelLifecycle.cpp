/*
 * Carries a level from class start-up through prologue, in-place restart and epilogue to the final
 * teardown. A restart keeps the world object and the asset table: it resets managers and
 * factories, releases the compartments and acquires them again, then sets scripts, sound and saved
 * state going. The shutdown first waits for sound to finish, then frees the level's classes in a
 * fixed order. Both empty the destructor queue between steps, and both work through shared globals
 * such as g_LoopState, g_pWorld and g_GameSettings, so the order of calls matters throughout.
 */
#include "game/flow/LevelLifecycle.h"

#include "ai/GlobalAI.h"
#include "ai/squads/GpsManager.h"
#include "ai/squads/PlayerSquad.h"
#include "anim/AnimClasses.h"
#include "anim/Skeleton.h"
#include "audio/AsyncSoundBankMan.h"
#include "audio/Sound.h"
#include "audio/TLT.h"
#include "core/AllocInfo.h"
#include "core/AssetTable.h"
#include "core/CoreThread.h"
#include "core/Registry.h"
#include "core/ResourceTypeHandlers.h"
#include "core/StreamManager.h"
#include "core/StringTable.h"
#include "core/UpdateVESK.h"
#include "effects/CBillboardManager.h"
#include "effects/CFont.h"
#include "effects/CGlare.h"
#include "effects/CPSManager.h"
#include "effects/CPostFilterManager.h"
#include "effects/CSprite.h"
#include "effects/ImpactParticleList.h"
#include "effects/WeatherManager.h"
#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"
#include "game/GameplayStatManager.h"
#include "game/SCoreGameSettings.h"
#include "game/flow/FrameLoop.h"
#include "game/flow/FrameTiming.h"
#include "game/flow/Game.h"
#include "game/flow/Level.h"
#include "game/flow/LevelLoad.h"
#include "game/flow/LevelPlayers.h"
#include "game/flow/LevelSettings.h"
#include "game/flow/LoadProgress.h"
#include "game/flow/StartUp.h"
#include "game/flow/Views.h"
#include "gfxlib/ZQGLLoader.h"
#include "input/CInputManager.h"
#include "input/Calibration.h"
#include "input/SimulatedInput.h"
#include "objects/CAnimObject.h"
#include "objects/CBulletFactory.h"
#include "objects/CCharacterObject.h"
#include "objects/CProjectileBullet.h"
#include "objects/CWeaponFactory.h"
#include "objects/CameraAttachNode.h"
#include "objects/HeadLip.h"
#include "objects/IAnimObjectFactory.h"
#include "objects/LODManager.h"
#include "objects/MeshActorManager.h"
#include "objects/ObjectCreation.h"
#include "objects/PropertyModHandler.h"
#include "objects/StaticObjectFactory.h"
#include "player/airdrop/ConstraintPlanner.h"
#include "player/control/LookAtController.h"
#include "player/body/PlayerArms.h"
#include "player/level/PlayerFactory.h"
#include "player/body/PlayerLegs.h"
#include "player/level/PlayerObjectives.h"
#include "player/weapon/PlayerWeaponModels.h"
#include "render/CAnimLightManager.h"
#include "render/CDecalManager.h"
#include "render/CLight.h"
#include "render/CProjector.h"
#include "render/CStaticMesh.h"
#include "render/CStripManager.h"
#include "render/LightVolumes.h"
#include "render/MotionData.h"
#include "render/RenderNodeFactory.h"
#include "render/SharedTextures.h"
#include "save/CLoadSaveMgr.h"
#include "scene/CDestructorQueue.h"
#include "scene/CScene.h"
#include "scene/CSimNodeFactory.h"
#include "script/services/AmmoCountStore.h"
#include "script/objectives/BombSiteFactory.h"
#include "script/sequences/CScriptedGag.h"
#include "script/match/MPUtilities.h"
#include "script/match/MultiPlayerLevelEnder.h"
#include "script/match/MultiPlayerObjectivesMgr.h"
#include "script/match/MultiPlayerSpawnManager.h"
#include "script/services/PlacedCharacters.h"
#include "script/match/SpawnPoints.h"
#include "script/medals/WeaponExpertTrigger.h"
#include "scriptobjects/BSUtil.h"
#include "scriptobjects/ProximityManagement.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/TriggerObject.h"
#include "ui/hud/CFontManager.h"
#include "ui/CHomeMenu.h"
#include "ui/CPauseMenu.h"
#include "ui/CStaticScreen.h"
#include "ui/CUIManager.h"
#include "ui/hud/HeadsUpDisplays.h"
#include "ui/OverheadMap.h"
#include "ui/hud/PauseTransitionObject.h"
#include "ui/hud/SubtitleHandler.h"
#include "vehicles/CVehicle.h"
#include "vehicles/SmartObjectManager.h"
#include "vehicles/SmartObjectRegistry.h"
#include "vehicles/VehicleFactory.h"
#include "world/CCompartment.h"
#include "world/CSkyBox.h"
#include "world/CWorldObject.h"
#include "world/CollisionDefinition.h"
#include "world/HavokBase.h"
#include "world/StaticCollisionDefinition.h"

namespace {

constexpr int kReleaseAllCompartments = 3;

void SetHomeMode(CHomeMenu::Mode mode) { CHomeMenu::GetInstance()->SetMode(mode); }

// One loading-text frame with the HOME menu kept alive.
void LoadingTextFrame() {
  g_StaticScreen.DrawLoadingText();
  g_inputMgr.Update(1.0f);
  WaitScreen();
}

// Restart step 1: the level's managers back to their state at the level's start.
void ResetLevelManagers() {
  PlacedCharacters::Reset();
  PlayerFactory::ReleaseEveryAvatarModel();
  CDestructorQueue::Reset();
  SubtitleHandler::ShutdownSubtitles();
  // The loop state is saved around UnpauseGame, so whatever that call leaves in g_LoopState is
  // overwritten. The state the restart was entered with then holds until Gameloop_Restart sets
  // LOOP_STATE_RESTARTING.
  const int32_t loopState = g_LoopState;
  g_PauseScreen.UnpauseGame(1, 0);
  g_LoopState = loopState;
  PlayerFactory::PICSCleanup();
  CinematicTools::LookAtController::Restart();
  kestrel::anim::ResetObjectAvoidance();
  System::Registry::Manager::GetSingleton()->Reset();
  CLight::ResetClass(Gameloop_LevelSpecularMapShape());
  CAnimLightManager::Reset();
  CBillboardManager::Reset();
  SmartObject::Registry::Reset();
  CScene::g_scene.Reset();
  CVehicle::Reset();
  AmmoCountStore::Reset();
  PlayerWeaponModels::Restart();
  PlayerObjectives::Instance()->Reset();
  CGlare::Reset();
  AirDrop::ConstraintPlanner::Instance()->Stop();
}

// Restart step 4: factories and managers, with the destructor queue emptied after
// those that own objects.
void ResetFactories() {
  IAnimObjectFactory::GetSingleton()->Reset();
  CDestructorQueue::Reset();
  MeshActor::Manager::Reset();
  CDestructorQueue::Reset();
  StaticObjectFactory::Reset();
  CDestructorQueue::Reset();
  // The creators are sized from the soldier pool, which is read after the animated-object
  // factory's Reset, so the two follow the same capacity.
  InitObjectCreators(IAnimObjectFactory::GetSingleton()->GetSoldierPool().GetCapacity());
  CSimNodeFactory::Reset();
  CDestructorQueue::Reset();
  VehicleFactory::Reset();
  CDestructorQueue::Reset();
  SmartObject::Manager::Reset();
  CDestructorQueue::Reset();
  CCharacterObject::ResetCharObj();
  WeatherManager::Reset();
  CPSManager::Reset();
  CDestructorQueue::Reset();
  CBulletFactory::Reset();
  CWeaponFactory::Reset();
  CDecalManager::Reset();
  RenderNodeFactory::Reset();
  CPostFilterManager::Reset();
  CDestructorQueue::Reset();
  CSprite::Reset();
  CFont::Reset();
  MotionData::Reset();
  Loading::ResourceManager::DefaultType::Reset();
  System::AssetTable::Reset();
  PlayerSquad::Reset();
  LODManager::Reset();
  kestrel::anim::ResetReflexMasks();
  CinematicTools::LookAtController::InitClass();
}

void ResetPlayers() {
  RestartLevelPlayers();
  // Set on every multiplayer restart, after the players are back, so neither global carries over a
  // value from the match that was running.
  if (g_GameSettings.IsMultiplayer()) {
    g_bBeginMPEndGameFadeOut = true;
    g_MPShowScoreTimer = 1.0f;
  }
}

// Restart step 2: the sky box and the animation bank manager belong to the scene
// again after its reset.
void ReaddLevelNodes() {
  // A level without a sky box skips this. Otherwise the scene has to be given the box again,
  // because ResetLevelManagers has reset the scene.
  if (CSkyBox* sky = CSkyBox::GetInstance()) {
    sky->ClearStateWords();
    CScene::g_scene.SetSkyBox(sky);
  }
  kestrel::anim::ReaddBankManager();
  // The match's lives and waves start again with the level's objects.
  if (g_GameSettings.IsMultiplayer() && MultiPlayerSpawnManager::GetInstance() != nullptr) {
    // Shutting the class down and initialising it again replaces a per-field reset. The instance
    // test above leaves a manager that was never made alone.
    MultiPlayerSpawnManager::ShutdownClass();
    MultiPlayerSpawnManager::InitClass();
  }
}

// Restart steps 9 to 11: scripts, compartments, sound, then the level's saved state.
void RestartWorld() {
  // The script system must be running before the level-start triggers fire on the next line.
  BSUtilSetScriptingSystemState(SCRIPT_SYSTEM_STATE_RUNNING);
  TriggerEveryScriptedTrigger(ScriptEvent::kLevelStart);
  SmartObject::Manager::UpdateInstances();
  LoadLevelSettings();
  // The scene was reset in ResetLevelManagers, so it is handed the world again here; the world
  // object itself has survived the restart.
  CScene::g_scene.SetWorld(g_pWorld);
  SoundQuickRestart();
  SubtitleHandler::StartupSubtitles();
  // Both loads have to finish before the restart goes on: the sound bank first, then the
  // compartments that AcquireLevelCompartments asked for.
  WaitForAudioAsyncBankToLoad();
  WaitForCompartmentsToLoad();
  const CheckpointMgr* checkpoints = CheckpointMgr::GetSingleton();
  // No checkpoint manager counts as not restoring. The answer decides two things below: whether
  // sound bank 1 is loaded and whether the level-start message is sent.
  const bool restoring = checkpoints != nullptr && checkpoints->RestoringCheckpoint();
  if (!g_GameSettings.IsMultiplayer() && !restoring) {
    LoadAsyncSoundBank(1);
    WaitForAudioAsyncBankToLoad();
  }
  // The volume comes up only after the waits above, once the banks are in.
  SoundSetMasterVolume(127);
  g_GameSettings.RestoreSerializedData();
  g_logicalFrameNum = 0;
  g_GameTicks = 0.0f;
  // A restart from the checkpoint says the level started once the checkpoint is back.
  if (!restoring) BSSendMessageToGroup(0, ScriptMessage::kLevelStart, nullptr, nullptr, nullptr, nullptr);
  resetSimulatedInput();
}

// Shutdown step 4, in order; the destructor queue empties between the steps that own
// objects. The weapons and their records go with the weapon factory, after the
// animated-object factory: the soldiers that hold weapons give them up first.
void ShutdownLevelClasses() {
  PlacedCharacters::Shutdown();
  PlayerFactory::ReleaseEveryAvatarModel();
  GameplayStatManager::Shutdown();
  PlayerSquad::Shutdown();
  kestrel::anim::ShutdownRagdollControl();
  ImpactParticleList::Instance()->PurgeSizeList();
  System::Registry::Manager::GetSingleton()->Shutdown();
  CSimNodeFactory::Shutdown();
  CDestructorQueue::Reset();
  CLight::Shutdown();
  CAnimLightManager::Shutdown();
  HeadsUpDisplays::ShutdownClass();
  CCharacterObject::Shutdown();
  WeatherManager::Shutdown();
  AirDrop::ConstraintPlanner::Instance()->Stop();
  CinematicTools::LookAtController::Restart();
  PlayerFactory::PICSShutdown();
  // The scene holds the sky box and the world it was given through SetSkyBox and SetWorld, so it
  // shuts down before either of them is destroyed.
  CScene::g_scene.Shutdown();
  DeleteLevelPlayers();
  CSkyBox::DestroyInstance();
  delete g_pWorld;
  // Cleared because Gameloop_Restart and Gameloop_Shutdown test this pointer before they use the
  // world.
  g_pWorld = nullptr;
  kestrel::anim::ShutdownBankManagerClass();
  StreamManager::Shutdown();
  g_GameSettings.SetMPLevelObjectiveType(0);
  kestrel::anim::ShutdownLocomotion();
  IAnimObjectFactory::GetSingleton()->Shutdown();
  CDestructorQueue::Reset();
  LODManager::Shutdown();
  VehicleFactory::Shutdown();
  CProjectileBullet::DeInitTracerTexture();
  CBulletFactory::Shutdown();
  PlayerArms::ShutdownHandler();
  PlayerLegs::ShutdownHandler();
  CWeaponFactory::Shutdown();
  SmartObject::Registry::Reset();
  SmartObject::Manager::Shutdown();
  StaticObjectFactory::Shutdown();
  ShutdownObjectCreators();
  MeshActor::Manager::Shutdown();
  CDestructorQueue::Reset();
  RenderNodeFactory::Shutdown();
  CDecalManager::Shutdown();
  CStripManager::Shutdown();
  CGlare::Shutdown();
  CProjector::Shutdown();
  CPSManager::Shutdown();
  PlayerWeaponModels::Shutdown();
  CBillboardManager::Shutdown();
  CDestructorQueue::Reset();
  Level::Reset();
  CScriptedGag::ShutdownGagActions();
  CPostFilterManager::Shutdown();
  // The static meshes' textures are unregistered while their images still exist; the images go on
  // the next line.
  CStaticMesh::UnRegisterAllTextures();
  CStaticMesh::ReleaseAllImages();
  SharedTextures::GetSingleton()->UnregisterTextures();
  kestrel::anim::ShutdownAnimationData();
  ORVO::ZQGLLoader::Shutdown();
  CLoadSaveMgr::GetSingleton()->Shutdown();
  BSUtilShutdownScriptingSystem();
  g_LightVolumes.Free();
  ResetPlayerSpawnPoints();
  CameraAttachNode::Reset();
  AI::GlobalAI::Shutdown();
  ResetProximityManagement();
  g_PauseScreen.Shutdown();
  Sound_CloseLevelStreamsAndObjects();
  Physics::StaticObject::CollisionDefinition::Shutdown();
  Physics::Character::CollisionDefinition::ShutdownClass();
  ReleaseHavokWorld();
  MotionData::Shutdown();
  Loading::ResourceManager::DefaultType::GetSingleton()->Shutdown();
  CFont::Shutdown();
  CSprite::Shutdown();
  PauseTransitionObject::Shutdown();
  SubtitleHandler::ShutdownSubtitles();
  TLT_Shutdown();
  System::StringTable::Shutdown();
  // Asset addresses kept in the level data records stop being valid here, which is why the classes
  // that draw, animate and play the level's assets have been shut down above.
  System::AssetTable::Shutdown();
  // On the shell level the two match managers are left standing even in multiplayer; only the
  // shutdown of another level takes them down here.
  if (g_GameSettings.IsMultiplayer() && !Game::s_Game.gameFlow.OnShellLevel()) {
    MultiPlayerSpawnManager::ShutdownClass();
    MultiPlayerObjectivesMgr::ShutdownClass();
  }
}

}  // namespace

// Returns at once when the manager is idle. There is no time limit: the loop runs until IsBusy
// turns false, and the yield gives other threads time to get it there.
void WaitForAudioAsyncBankToLoad() {
  while (AsyncSoundBankMan::IsBusy()) {
    UpdateVESK();
    SoundSync(0.0f);
    THREAD_yieldticks(0);
  }
}

// Runs before the level is loaded. The Havok base comes up first here and goes down near the very
// end of Gameloop_Shutdown, after the level's physics world has been released.
void Gameloop_Startup() {
  InitHavokBase();
  System::AssetTable::Startup();
  ORVO::Character::Skeleton::Startup();
  HeadLip::InitClass();
  // The shutdown asks IsMultiplayer again before it takes the objectives and spawn managers down,
  // so the mode must stay the same for the life of the level.
  if (g_GameSettings.IsMultiplayer()) {
    MPUtilities::InitClass();
    MultiPlayerObjectivesMgr::InitClass();
    MultiPlayerSpawnManager::InitClass();
    MultiPlayerLevelEnder::InitClass();
  }
  // On a 60 Hz display that makes 30 frames a second.
  CScreen::m_VblanksToWait = 2;  // a level runs at one frame per two retraces
  GpsManager::Instance();
}

// Gameloop_Restart does not call this, so the death and headshot counts are not cleared here when
// a level restarts in place. The overhead map and the pause permission set up here are undone in
// Gameloop_Level_Epilogue.
void Gameloop_Level_Prologue() {
  OverheadMap::GetSingleton()->Startup();
  g_GameSettings.CacheLevelMedals();
  g_GameSettings.ResetPlayerDeathCount();
  g_GameSettings.ResetHeadshotCount();
  g_PauseScreen.EnablePauseGame();
}

// Works from the outside in: managers and scene nodes first, then the compartments and factories,
// and only then players, world and characters, which need the factories in their reset state. The
// world object and loaded assets stay, so the cost is mainly the compartments and, in single
// player, the animation banks.
void Gameloop_Restart() {
  AllocInfo label("Gameloop_Restart");
  ResetLevelManagers();
  ReaddLevelNodes();
  g_GameSettings.RestoreSaveData();
  WeaponExpertTrigger::OnRestartLevel();
  CCompartment::GlobalReset();
  // The screen is waited on twice before any compartment or the shared render node is released;
  // keep the waits ahead of the release.
  g_screen.Wait();
  g_screen.Wait();
  // What is released here is acquired again by AcquireLevelCompartments, and RestartWorld waits
  // until it has loaded.
  if (g_pWorld != nullptr) g_pWorld->ReleaseCompartmentsSync(kReleaseAllCompartments);
  CCompartment::ReleaseSharedRenderNode();
  if (!g_GameSettings.IsMultiplayer()) {
    kestrel::anim::ReloadBanks();
  }
  ResetFactories();
  // Set only after the factories are reset; until here the state is the one ResetLevelManagers
  // preserved.
  g_LoopState = LOOP_STATE_RESTARTING;
  AI::GlobalAI::Reset();
  // Gag actions are unregistered before the scripting system is initialised again. The system is
  // not switched to running until RestartWorld, when players and compartments are in place.
  CScriptedGag::UnregisterAllGagActions();
  CameraAttachNode::Reset();
  BSUtilInitScriptingSystem(true);
  ResetProximityManagement();
  ResetPlayers();
  StartEveryAvatar();
  AcquireLevelCompartments();
  RestartWorld();
  const CheckpointMgr* checkpoints = CheckpointMgr::GetSingleton();
  // Characters come last because the managers and factories they depend on were reset above. The
  // checkpoint question is asked afresh, with the same null rule as in RestartWorld.
  PlacedCharacters::Spawn(checkpoints != nullptr && checkpoints->RestoringCheckpoint());
}

void Gameloop_Level_Epilogue() {
  OverheadMap::GetSingleton()->Shutdown();
  SoundQuickRestart();
  g_PauseScreen.DisablePauseGame();
  // The HOME button shows only its icon while the loading text and the movie are up; the menu mode
  // returns at the end whether or not a movie played.
  SetHomeMode(CHomeMenu::MODE_ICON);
  g_StaticScreen.SetLoadingTextId(CStaticScreen::kDefaultLoadingText);
  LoadingTextFrame();
  const GameFlow& flow = Game::s_Game.gameFlow;
  const SCoreGameSettings* core = g_GameSettings.GetCoreSettings();
  // savePoint is a set of bits, and only the completed bit is tested; without core settings the
  // level counts as not completed.
  const bool completed = core != nullptr && (core->checkpoint.savePoint & SCoreGameSettings::kLevelCompleted);
  // The closing movie needs a completed level, no requested change of level and single player.
  // Leaving half-way, or through a level change, goes straight on.
  if (completed && !flow.changeRequested && !g_GameSettings.IsMultiplayer()) PlayLevelOuttroMovie();
  SetHomeMode(CHomeMenu::MODE_MENU);
}

void Gameloop_Shutdown() {
  // The fade starts before the wait below so that it runs during it, and pending sound banks are
  // dropped so that they need not be waited for.
  SoundFadeMasterVolume(0, 2000);
  ClearAllPendingSoundBanks();
  g_StaticScreen.SetLoadingTextId(CStaticScreen::kDefaultLoadingText);
  SetHomeMode(CHomeMenu::MODE_ICON);
  // Either condition keeps the loop going: an idle bank manager still waits for the fade, and a
  // finished fade still waits for the bank. Sound, world and loading text are updated on each
  // pass, so the fade can advance.
  while (AsyncSoundBankMan::IsBusy() || !SoundFadeMasterVolumeFinished()) {
    UpdateVESK();
    SoundSync(g_frameDel.load());
    if (g_pWorld != nullptr) g_pWorld->BeginUpdate(g_frameDel.load());
    LoadingTextFrame();
  }
  Gameloop_ResetProgress();
  AllocInfo label("Gameloop_Shutdown");
  CUIManager::Shutdown();
  g_LoopState = LOOP_STATE_SHUTTING_DOWN;
  LoadingTextFrame();
  LoadingTextFrame();
  // Stays set for the whole teardown and is cleared after the last WaitScreen, so every WaitScreen
  // in between runs with it on.
  g_DrawLoadingBeforeWaitScreenRVL = true;
  ShutdownLevelClasses();
  BombSiteFactory::Shutdown();
  // The draw context outlives the level's classes, and the global is cleared so that it does not
  // point at a deleted context.
  g_screen.DeleteDrawContext(g_pDrawContext);
  g_pDrawContext = nullptr;
  CFontManager::GetInstance()->Shutdown();
  // The world was deleted in ShutdownLevelClasses, so the compartment class goes down after its
  // owner.
  CCompartment::Shutdown();
  kestrel::anim::ShutdownReflexMasks();
  // The level's own streams and sound objects were closed in ShutdownLevelClasses; this closes the
  // sound system after them.
  SoundClose();
  ShutdownHavokBase();
  CHomeMenu::GetInstance()->Reset();
  WaitScreen();
  g_DrawLoadingBeforeWaitScreenRVL = false;
}
