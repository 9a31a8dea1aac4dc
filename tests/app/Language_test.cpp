// The console's language reaches the texts: the multi-language demo disc takes the
// game's language from the console's on a cold start (the test program's console is
// set to French), and the level's texts are read in it.

#include <gtest/gtest.h>

#include "core/CRC32.h"
#include "core/StringTable.h"
#include "tests/app/ProgramStartUp.h"

namespace {

using kestrel::test::StartProgramOnDemoDisc;

TEST(ProgramStartUp, TheConsoleLanguageChoosesTheTexts) {
  StartProgramOnDemoDisc();
  Gameloop_BeginLevel();
  using System::StringTable;
  EXPECT_STREQ(StringTable::Find(ZQ::CRC32::CalcString("Loading"), StringTable::kPlinthGlobalTable),
               "Chargement");
  kestrel::test::EndLevelByChangeRequest();
}

}  // namespace
