#pragma once
// A level whose compartments stream: its archive "asyncstr.rez" on a test disc, built
// by the writers (the streaming table, compartment images of the cells and base
// compartments, a collision file), and the hooks that name the level to the world.
// Restores the hooks, the archive facade and the graphics frame number when it goes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Services.h"
#include "core/StreamManager.h"
#include "game/Services.h"
#include "gfxlib/RenderContext.h"
#include "platform/dvd/DVD.h"
#include "tests/core/FileSystemTestSupport.h"
#include "tests/support/SavedHooks.h"
#include "tests/world/CompartmentFixture.h"
#include "tools/writers/CompStreamDataWriter.h"
#include "tools/writers/PackedArchiveWriter.h"

namespace streamtest {

constexpr char kCellSource[] = "leaf 0 0 0 5 5 5\n";

// The archive's members: the table, then any other files.
struct LevelFiles {
  kestrel::tools::CompStreamDataSource table;
  std::vector<kestrel::tools::PackedArchiveMember> files;

  // An across x down grid of cells of `cellSize`, origin (0, 0), each with an image
  // "cell_X_Y.cpt".
  void Grid(int across, int down, float cellSize = 10.0f) {
    table.fadeStart = 40.0f;
    table.fadeEnd = 50.0f;
    table.cellSize = cellSize;
    table.cellsAcross = across;
    table.cellsDown = down;
    table.maxX = cellSize * static_cast<float>(across);
    table.maxY = cellSize * static_cast<float>(down);
    for (int y = 0; y < down; ++y) {
      for (int x = 0; x < across; ++x) {
        const std::string name = CellName(x, y);
        table.cells.push_back({name, ""});
        Add(name, cpttest::Image(kCellSource));
      }
    }
  }
  static std::string CellName(int x, int y) { return "cell_" + std::to_string(x) + "_" + std::to_string(y) + ".cpt"; }
  void Base(const std::string& name) {
    table.bases.push_back({name, ""});
    Add(name, cpttest::Image(kCellSource));
  }
  void Add(const std::string& name, const std::vector<uint8_t>& bytes) {
    for (auto& file : files) {
      if (file.name == name) {
        file.data = bytes;
        return;
      }
    }
    files.push_back({name, kestrel::tools::RezStorage::kPlain, bytes});
  }
};

class StreamingLevel {
 public:
  static constexpr const char* kDataPath = "data\\9\\9_1";

  StreamingLevel() : m_coreHooks(kestrel::core::g_services), m_gameHooks(kestrel::game::g_services) {
    kestrel::core::g_services.currentLevelDataPath = []() -> const char* { return kDataPath; };
    kestrel::game::g_services.currentLevel = [](kestrel::game::CurrentLevelInfo* info) {
      info->numbers[0] = 9;
      info->numbers[1] = 1;
      return true;
    };
    StreamManager::Shutdown();
    m_frameNumber = ZQGL::RenderContext::gCurrentFrameNumber;
    ZQGL::RenderContext::gCurrentFrameNumber = 1000;
  }
  ~StreamingLevel() {
    DVDHoldReaderForTest(false);
    DVDFailNextReadsForTest(0);
    StreamManager::Shutdown();
    ZQGL::RenderContext::gCurrentFrameNumber = m_frameNumber;
  }
  StreamingLevel(const StreamingLevel&) = delete;
  StreamingLevel& operator=(const StreamingLevel&) = delete;

  // Writes the level's archive.
  void Write(const LevelFiles& level) {
    const std::string xml = kestrel::tools::WriteCompStreamData(level.table);
    std::vector<kestrel::tools::PackedArchiveMember> members = {
        {"comp_stream_data.xml", kestrel::tools::RezStorage::kPlain, std::vector<uint8_t>(xml.begin(), xml.end())}};
    members.insert(members.end(), level.files.begin(), level.files.end());
    std::vector<uint8_t> archive;
    std::string error;
    ASSERT_TRUE(kestrel::tools::BuildPackedArchive({{1, members}}, &archive, &error)) << error;
    m_disc.Write("data/9/9_1/asyncstr.rez", archive);
  }
  // Another file on the disc (another streaming user's archive, say).
  void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) { m_disc.Write(path, bytes); }

 private:
  kestrel::test::TestDisc m_disc;
  kestrel::test::SavedHooks<kestrel::core::Services> m_coreHooks;
  kestrel::test::SavedHooks<kestrel::game::Services> m_gameHooks;
  int m_frameNumber = 0;
};

}  // namespace streamtest
