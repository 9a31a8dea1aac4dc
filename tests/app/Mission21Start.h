#pragma once
// Level 2_1 begun for its mission as the outer level loop begins a level: the program
// started on the demo disc, the random generator seeded, the tutorial pop-ups on, the
// level begun and in play, with an input file working the remote on port 0. The test
// plays its frames and ends the level (EndLevelPlayedFromInput).

#include <cstdint>

#include "core/CRC32.h"
#include "core/MathRandom.h"
#include "game/flow/Game.h"
#include "game/flow/GameLoop.h"
#include "platform/wpad/HostInput.h"
#include "tests/app/FramedInputFile.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/ProgramStartUp.h"

namespace kestrel::test {

inline void BeginMission21(FramedInputFile& remote, uint32_t seed = kLevelRunSeed) {
  StartProgramOnDemoDisc();
  Game::s_Game.levelInfo.SelectLevel(ZQ::CRC32::CalcIString("2_1"));
  MathFunSRandom(seed);
  PlayWithTutorialPopUps();
  Gameloop_BeginLevel();
  wpad::SetChannelSource(0, &remote);
  Game::s_Game.gameFlow.inPlay = 1;
}

}  // namespace kestrel::test
