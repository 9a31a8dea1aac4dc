// The hook tables as the program fills them: every hook whose provider is in the
// program is set. The ones left empty on purpose are listed, each with the reason;
// a hook added to a table without being listed here fails the count.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/Services.h"
#include "game/Services.h"
#include "tests/app/ProgramStartUp.h"

namespace {

using kestrel::test::StartProgramOnDemoDisc;

// A row is a snapshot, not a view: it keeps a label and whether the hook was filled when the row
// was built. A hook installed or cleared afterwards does not change rows that already exist.
struct Hook {
  // Looked up by its exact text in kDeliberatelyEmpty, so both spellings, table prefix included,
  // must agree. The pointer is not owned; the rows pass string literals, which live as long as the
  // program.
  const char* name;
  // True for a filled hook, whatever the hook would do or return: the test calls none of them.
  bool set;
};

// F is deduced as the whole function type, so one template takes hooks of every signature; a void
// (*)() gives F = void(). An argument that is not a pointer does not match here and needs an
// overload of its own.
template <class F>
bool Set(F* function) {
  return function != nullptr;
}
// A root handler is an object rather than a plain function pointer, so it answers for itself
// through installed(). It gives one row although it fills two slots of the table, which the size
// check has to make up for.
bool Set(const Xml::RootHandler& handler) { return handler.installed(); }

// Empty hooks and why: the program has no provider for them.
const std::set<std::string> kDeliberatelyEmpty = {
    "core.xmlMapCycleHandler",              // installed when a match loads its rotation file
    "core.xmlMultiPlayerUIHandler",         // installed while the multiplayer menus run
    "game.playerTuning",                    // the player tuning is not read
    "game.mpMatchEnded",                    // no round-end sequence
    "game.saveGameData",                    // the memory card stores no game data
};

// Builds one row per hook of the core table, with the nested levelTable written out member by
// member. Call it after start-up, since each Set() is evaluated here. A new core hook needs a row
// here, and a new root handler also raises the 5 added in the size check.
std::vector<Hook> CoreHooks() {
  const kestrel::core::Services& s = kestrel::core::g_services;
  return {
      {"core.screenMemInit", Set(s.screenMemInit)},
      {"core.soundSync", Set(s.soundSync)},
      {"core.currentLevelType", Set(s.currentLevelType)},
      {"core.currentLevelDataPath", Set(s.currentLevelDataPath)},
      {"core.currentLevelMPAsyncFile", Set(s.currentLevelMPAsyncFile)},
      {"core.stringLoadPump", Set(s.stringLoadPump)},
      {"core.currentLanguage", Set(s.currentLanguage)},
      {"core.pollResetAndPower", Set(s.pollResetAndPower)},
      {"core.countWaitFrame", Set(s.countWaitFrame)},
      {"core.homeMenuMode", Set(s.homeMenuMode)},
      {"core.setHomeMenuMode", Set(s.setHomeMenuMode)},
      {"core.homeMenuServiceOpen", Set(s.homeMenuServiceOpen)},
      {"core.homeMenuUpdate", Set(s.homeMenuUpdate)},
      {"core.homeMenuDraw", Set(s.homeMenuDraw)},
      {"core.waitScreen", Set(s.waitScreen)},
      {"core.screenRenderMode", Set(s.screenRenderMode)},
      {"core.soundPauseStates", Set(s.soundPauseStates)},
      {"core.setSoundPauseStates", Set(s.setSoundPauseStates)},
      {"core.moviePause", Set(s.moviePause)},
      {"core.stopAllRumble", Set(s.stopAllRumble)},
      {"core.loadingScreenUp", Set(s.loadingScreenUp)},
      {"core.sharedTexturesRegister", Set(s.sharedTexturesRegister)},
      {"core.animationGraphLoad", Set(s.animationGraphLoad)},
      {"core.levelTable.isSetUp", Set(s.levelTable.isSetUp)},
      {"core.levelTable.setUp", Set(s.levelTable.setUp)},
      {"core.levelTable.selectLevel", Set(s.levelTable.selectLevel)},
      {"core.levelTable.addLevel", Set(s.levelTable.addLevel)},
      {"core.levelTable.setField", Set(s.levelTable.setField)},
      {"core.levelTable.hasLevel", Set(s.levelTable.hasLevel)},
      {"core.xmlGameVersionHandler", Set(s.xmlGameVersionHandler)},
      {"core.xmlHudHandler", Set(s.xmlHudHandler)},
      {"core.xmlVehicleHandler", Set(s.xmlVehicleHandler)},
      {"core.xmlMapCycleHandler", Set(s.xmlMapCycleHandler)},
      {"core.xmlMultiPlayerUIHandler", Set(s.xmlMultiPlayerUIHandler)},
  };
}

// The same for the game table, where each hook is one plain function pointer, so rows and slots
// match one to one without a correction.
std::vector<Hook> GameHooks() {
  const kestrel::game::Services& s = kestrel::game::g_services;
  return {
      {"game.scriptObjectBroadcastGroupCount", Set(s.scriptObjectBroadcastGroupCount)},
      {"game.scriptObjectBroadcastGroup", Set(s.scriptObjectBroadcastGroup)},
      {"game.scriptMessageSenderReceiver", Set(s.scriptMessageSenderReceiver)},
      {"game.soundPauseAll", Set(s.soundPauseAll)},
      {"game.currentCampaignMission", Set(s.currentCampaignMission)},
      {"game.currentLevel", Set(s.currentLevel)},
      {"game.finishLevel", Set(s.finishLevel)},
      {"game.startDelayedEndLevel", Set(s.startDelayedEndLevel)},
      {"game.requestLevelChange", Set(s.requestLevelChange)},
      {"game.levelIsShell", Set(s.levelIsShell)},
      {"game.levelInPlay", Set(s.levelInPlay)},
      {"game.gameLoopState", Set(s.gameLoopState)},
      {"game.setLevelIsShell", Set(s.setLevelIsShell)},
      {"game.uiSetGameState", Set(s.uiSetGameState)},
      {"game.hudNotification", Set(s.hudNotification)},
      {"game.hudTextMessage", Set(s.hudTextMessage)},
      {"game.hudSetDrawEnabled", Set(s.hudSetDrawEnabled)},
      {"game.hudSetRanking", Set(s.hudSetRanking)},
      {"game.hudRallyAward", Set(s.hudRallyAward)},
      {"game.playerTuning", Set(s.playerTuning)},
      {"game.localPlayerMedalEffects", Set(s.localPlayerMedalEffects)},
      {"game.localPlayerStateFlags", Set(s.localPlayerStateFlags)},
      {"game.mpNodePlayer", Set(s.mpNodePlayer)},
      {"game.mpMatchEnded", Set(s.mpMatchEnded)},
      {"game.mpLevelEnding", Set(s.mpLevelEnding)},
      {"game.clearMPLevelEnding", Set(s.clearMPLevelEnding)},
      {"game.levelEndingForReload", Set(s.levelEndingForReload)},
      {"game.mpGetLeader", Set(s.mpGetLeader)},
      {"game.mpSetLeader", Set(s.mpSetLeader)},
      {"game.mpAnnounce", Set(s.mpAnnounce)},
      {"game.rallyState", Set(s.rallyState)},
      {"game.rallyQueue", Set(s.rallyQueue)},
      {"game.inputKeymap", Set(s.inputKeymap)},
      {"game.inputBlockVibrations", Set(s.inputBlockVibrations)},
      {"game.playerObjective", Set(s.playerObjective)},
      {"game.serializeSaveData", Set(s.serializeSaveData)},
      {"game.saveGameData", Set(s.saveGameData)},
      {"game.animBankState", Set(s.animBankState)},
      {"game.animBankRestore", Set(s.animBankRestore)},
      {"game.musicParameters", Set(s.musicParameters)},
      {"game.musicRestoreParameters", Set(s.musicRestoreParameters)},
      {"game.checkpointStorePlayer", Set(s.checkpointStorePlayer)},
      {"game.checkpointRestorePlayer", Set(s.checkpointRestorePlayer)},
      {"game.restoringCheckpoint", Set(s.restoringCheckpoint)},
      {"game.clearRestoringCheckpoint", Set(s.clearRestoringCheckpoint)},
      {"game.levelWeightedDrop", Set(s.levelWeightedDrop)},
      {"game.levelDropItem", Set(s.levelDropItem)},
      {"game.levelRandomAmmo", Set(s.levelRandomAmmo)},
      {"game.levelDataCrc", Set(s.levelDataCrc)},
      {"game.levelDataInt", Set(s.levelDataInt)},
      {"game.levelDataFloat", Set(s.levelDataFloat)},
      {"game.levelDataAsset", Set(s.levelDataAsset)},
      {"game.commonDataAsset", Set(s.commonDataAsset)},
  };
}

// Two checks work together: the sizes prove that no slot is missing from the lists, then the loop
// compares each row with the expected state. Without the first, a hook nobody listed would go
// unnoticed.
TEST(ServiceHooks, EveryHookWithAProviderIsSetAfterStartUp) {
  // Has to come before the two lists are built, because they record the hooks as they are at that
  // moment.
  StartProgramOnDemoDisc();
  const std::vector<Hook> core = CoreHooks();
  const std::vector<Hook> game = GameHooks();
  // Every slot of both tables is listed (a root handler is two slots).
  EXPECT_EQ(core.size() + 5, sizeof(kestrel::core::Services) / sizeof(void (*)()));
  // Dividing by the size of a function pointer counts the slots, which holds while the table
  // contains nothing else. The 53 rows here therefore stand for 53 pointers; a hook added without
  // a row makes it 54 against 53.
  EXPECT_EQ(game.size(), sizeof(kestrel::game::Services) / sizeof(void (*)()));
  // Takes the addresses so that the vectors are not copied into the initializer list.
  for (const std::vector<Hook>* table : {&core, &game}) {
    for (const Hook& hook : *table) {
      // Works in both directions: an unlisted hook must be set, and a listed one must be empty.
      // For "game.playerTuning" count is 1, so false is expected; once something provides it, its
      // entry has to leave the set. EXPECT lets the loop go on and name every mismatch in one run.
      EXPECT_EQ(hook.set, kDeliberatelyEmpty.count(hook.name) == 0) << hook.name;
    }
  }
}

}  // namespace
