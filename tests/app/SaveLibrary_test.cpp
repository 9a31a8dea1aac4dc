// The save-data library runs with the game: the frame loop's first call of the save
// manager makes the memory-card object, whose library lists the save memory while the
// level plays, and the level's end stops the library and joins its task thread.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/flow/FrameLoop.h"
#include "game/flow/GameLoop.h"
#include "save/CMemoryCard.h"
#include "savedata/InterfaceImp.h"
#include "savedata/RVLInterface.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/SaveFolder.h"
#include "ui/CStaticScreen.h"

namespace {

using kestrel::test::EndLevelByChangeRequest;
using kestrel::test::StartProgramOnDemoDisc;

TEST(SaveLibrary, RunsWhileALevelPlaysAndStopsWithTheLevel) {
  StartProgramOnDemoDisc();
  kestrel::test::SaveFolder folder;
  folder.Write("SLOT1", std::vector<uint8_t>(10, 1));
  folder.Write("SLOT2", std::vector<uint8_t>(20, 2));
  Gameloop_BeginLevel();
  Gameloop_Update(&g_StaticScreen);
  ASSERT_NE(g_hMemoryCard, nullptr);
  Veskmc::Interface* library = g_hMemoryCard->GetLibrary();
  ASSERT_NE(library, nullptr);
  EXPECT_EQ(Veskmc::InterfaceImp::gInterface.load(), library);

  // The search the save manager's scan makes, answered while frames run.
  library->FindFile({}, Veskmc::ROOT_DIRECTORY_NAME, Veskmc::FILENAME_ALL_FILES);
  std::vector<std::string> found;
  bool ended = false;
  for (int frame = 0; frame < 120 && !ended; ++frame) {
    Gameloop_Update(&g_StaticScreen);
    while (Veskmc::Message* message = library->GetMessage(16)) {
      if (message->type == Veskmc::MSG_FILE_FOUND) found.push_back(message->detail.fileInfo.name);
      ended = message->type == Veskmc::MSG_FIND_FILE;
    }
  }
  EXPECT_TRUE(ended);
  EXPECT_EQ(found, (std::vector<std::string>{"SLOT1", "SLOT2"}));
  EXPECT_FALSE(library->IsBusy());

  EndLevelByChangeRequest();
  EXPECT_EQ(g_hMemoryCard, nullptr);
  EXPECT_EQ(Veskmc::InterfaceImp::gInterface.load(), nullptr);
  EXPECT_EQ(Veskmc::RVLInterface::gInterfaceThread, nullptr);
}

}  // namespace
