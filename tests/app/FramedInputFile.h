#pragma once
// An input file played by the program's frames: the test counts `frame` up once a
// frame, and the remote answers with the file's state at that frame, whatever time
// the input layer asks for.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "game/flow/Game.h"
#include "game/flow/GameLoop.h"
#include "input/DirectionDetection.h"
#include "input/PointerProcessing.h"
#include "input/SimulatedInput.h"
#include "platform/wpad/HostInput.h"
#include "platform/wpad/InputFile.h"
#include "tests/app/ProgramStartUp.h"

namespace kestrel::test {

class FramedInputFile : public wpad::InputSource {
 public:
  explicit FramedInputFile(std::vector<wpad::InputChange> changes) : m_file(std::move(changes)) {}
  // The file at `path` played as one port's file: its remote 0 answers for the channel
  // that asks (a test failure and no buttons when it cannot be read).
  explicit FramedInputFile(const char* path) : m_file(Load(path), 0) {}
  wpad::RemoteSample Sample(int32_t channel, int64_t) override { return m_file.Sample(channel, frame); }
  int64_t frame = 0;

 private:
  static std::vector<wpad::InputChange> Load(const char* path) {
    std::vector<wpad::InputChange> changes;
    std::string error;
    EXPECT_TRUE(wpad::LoadInputFile(path, &changes, &error)) << error;
    return changes;
  }
  wpad::InputFileSource m_file;
};

// Ends a level a test played from an input file on port 0: out of play, the idle remote
// back on the channel, the input layer's memory of the frames played forgotten, and the
// level ended, so the next test starts as from a fresh program.
inline void EndLevelPlayedFromInput() {
  Game::s_Game.gameFlow.inPlay = 0;
  wpad::SetChannelSource(0, wpad::IdleRemoteSource());
  resetSimulatedInput();
  resetPointerRecovery();
  resetDirectionDetection();
  EndLevelByChangeRequest();
}

}  // namespace kestrel::test
