// The world object streaming compartments from a level archive built by the writers:
// the table, acquiring, loading on the disc reader, releasing by rendered frames,
// cancelling, failed reads, full queues, crossing a cell border and lending memory.

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>

#include "core/CVector3.h"
#include "core/CoreThread.h"
#include "core/SyncTask.h"
#include "core/VOP.h"
#include "scene/CScene.h"
#include "tests/world/StreamingLevel.h"
#include "tools/writers/CollisionWriter.h"
#include "tools/writers/ModelWriter.h"
#include "tools/writers/RelocatableArchiveWriter.h"
#include "world/CSkyBox.h"
#include "world/CWorldObject.h"
#include "world/HavokBase.h"

namespace {

using streamtest::LevelFiles;
using CellSet = std::vector<CWorldObject::DetailCell>;

// The first avatar, whose position the world streams around.
class Avatar : public SceneNode {};

class WorldStreaming : public testing::Test {
 protected:
  void SetUp() override { CScene::g_scene.AddAvatar(&avatar_); }
  void TearDown() override {
    world_.reset();
    g_pWorld = nullptr;
    CScene::g_scene.Shutdown();
  }

  // A world over these files; the level before it (if any) ends first, closing its
  // archive as the level's end does.
  CWorldObject& Make(const LevelFiles& files) {
    world_.reset();
    StreamManager::Shutdown();
    level_.Write(files);
    world_.reset(new CWorldObject);
    g_pWorld = world_.get();
    return *world_;
  }
  // Puts the avatar at (x, y) and runs one frame of the world.
  void Frame(float x, float y) {
    avatar_.SetPosition(CVector3(x, y, 0.0f));
    world_->BeginUpdate(1.0f);
  }
  // Frames at (x, y) until no load is pending, each frame one rendered frame.
  void Settle(float x, float y) {
    for (int i = 0; i < 200; ++i) {
      Frame(x, y);
      ++ZQGL::RenderContext::gCurrentFrameNumber;
      if (world_->GetNumPendingAcquireRequests() == 0 && world_->GetNumPendingReleaseRequests() == 0) return;
      THREAD_yield(1);
    }
    ADD_FAILURE() << "the world did not settle";
  }
  CellSet Held() const {
    CellSet cells;
    for (const auto& detail : world_->GetDetailCompartments()) cells.push_back({detail.x, detail.y});
    std::sort(cells.begin(), cells.end(), [](auto a, auto b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    return cells;
  }
  static CellSet Block(int x0, int y0, int x1, int y1) {
    CellSet cells;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) cells.push_back({x, y});
    return cells;
  }

  streamtest::StreamingLevel level_;
  Avatar avatar_;
  std::unique_ptr<CWorldObject> world_;
};

TEST_F(WorldStreaming, TheTableSizesTheDetailPoolAndDropsCellsTooLarge) {
  const struct {
    uint32_t bytes;  // of cell (1, 0)'s image
    uint32_t element;
    bool dropped;
  } cases[] = {
      {100, 200128, false},      // the floor: 200000
      {239870, 240000, false},   // (239870 + 130) & ~3 = 240000: the cap
      {239874, 200128, true},    // 240004: too large, and the floor again
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    LevelFiles files;
    files.Grid(2, 1);
    std::vector<uint8_t> big = cpttest::Image(streamtest::kCellSource);
    big.resize(c.bytes);
    files.Add(LevelFiles::CellName(1, 0), big);
    testing::internal::CaptureStdout();
    CWorldObject& world = Make(files);
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(world.IsDetailEnabled()) << said;
    EXPECT_EQ(world.GetDetailElementBytes(), c.element);
    EXPECT_EQ(world.GetCellImageId(1, 0) == 0, c.dropped);
    EXPECT_EQ(said.find("data\\9\\9_1\\asyncstr.rez: compartment 2, cell_1_0.cpt, at 240004 bytes (after "
                        "alignment) is too large") != std::string::npos,
              c.dropped)
        << said;
    EXPECT_FLOAT_EQ(world.GetProgressValue(), 100.0f);
  }
}

// A table whose grid cannot hold its cells is refused with the value that is wrong:
// a cell size that is not a positive finite number, or a grid that is empty or too
// large to number its cells.
TEST_F(WorldStreaming, WithoutAUsableGridNoCellIsAskedForAndTheTableIsNamed) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float infinity = std::numeric_limits<float>::infinity();
  const struct {
    int across, down;
    float size;
    const char* said;
  } cases[] = {
      {0, 3, 10.0f, "a grid of 0 x 3 cells"},         {3, 0, 10.0f, "a grid of 3 x 0 cells"},
      {3, 3, 0.0f, "a cell size of 0,"},              {3, 3, -10.0f, "a cell size of -10,"},
      {3, 3, nan, "a cell size of nan,"},             {3, 3, infinity, "a cell size of inf,"},
      {65536, 65536, 10.0f, "a grid of 65536 x 65536 cells"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.said);
    LevelFiles files;
    files.Grid(3, 3);
    files.table.cellsAcross = c.across;
    files.table.cellsDown = c.down;
    files.table.cellSize = c.size;
    testing::internal::CaptureStdout();
    CWorldObject& world = Make(files);
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(world.IsDetailEnabled());
    EXPECT_NE(said.find("asyncstr.rez: comp_stream_data.xml gives " + std::string(c.said)), std::string::npos) << said;
    world.AcquireCompartmentsAsync(14, CVector3(5, 5, 0));
    EXPECT_EQ(world.GetNumPendingAcquireRequests(), 0);
  }
}

TEST_F(WorldStreaming, CellsAroundAPositionComeInRingOrderAndOnlyInsideTheGridAndTheLists) {
  LevelFiles files;
  files.Grid(4, 4);
  files.table.cells.resize(14);  // the lists end before the grid does: cells 14 and 15 are absent
  files.table.cells[5].image.clear();  // cell (1, 1) does not exist
  CWorldObject& world = Make(files);
  CellSet cells;
  world._ComputeSetOfDetailCellsToAcquire(CVector3(25, 25, 7), 2, cells);
  EXPECT_EQ(cells, (CellSet{{2, 2}}));
  world._ComputeSetOfDetailCellsToAcquire(CVector3(25, 25, 0), 4, cells);
  EXPECT_EQ(cells, (CellSet{{2, 1}, {3, 1}, {3, 2}, {1, 3}, {1, 2}}));  // (3,3), (2,3) lie beyond the lists
  // Truncation toward zero: (-5, -5) lies in cell (0, 0); (-15, -15) in (-1, -1),
  // outside, where only ring cells reach into the grid.
  world._ComputeSetOfDetailCellsToAcquire(CVector3(-5, -5, 0), 2, cells);
  EXPECT_EQ(cells, (CellSet{{0, 0}}));
  world._ComputeSetOfDetailCellsToAcquire(CVector3(-15, -15, 0), 14, cells);
  EXPECT_EQ(cells, (CellSet{{0, 0}, {1, 0}, {0, 1}}));
  world._ComputeSetOfDetailCellsToAcquire(CVector3(35, 35, 0), 8, cells);
  EXPECT_EQ(cells, (CellSet{{2, 1}, {3, 1}, {1, 3}, {1, 2}}));
  EXPECT_EQ(world.GetCellImageId(2, 3), 0u);
  EXPECT_EQ(world.GetCellImageId(-1, 0), 0u);
}

TEST_F(WorldStreaming, AcquireLoadsTheBaseAndTheCellsAroundThePositionOnTheReader) {
  LevelFiles files;
  files.Grid(3, 3);
  files.Base("base0.cpt");
  files.Add("9_1_Coll_C0.cdb", std::vector<uint8_t>(64, 0));
  CWorldObject& world = Make(files);
  world.AcquireCompartmentsAsync(7, CVector3(15, 15, 0));
  EXPECT_EQ(world.GetNumPendingAcquireRequests(), 10);
  EXPECT_FLOAT_EQ(world.GetProgressValue(), 100.0f / 11.0f);
  EXPECT_EQ(world.GetIdOfCompartmentInSlot(0), 0u);
  WaitForCompartmentsToLoad();
  EXPECT_EQ(world.GetNumPendingAcquireRequests(), 0);
  CCompartment* base = world.GetCompartmentInSlot(0);
  ASSERT_NE(base, nullptr);
  EXPECT_NE(base->GetImage(), nullptr);
  EXPECT_TRUE(base->IsDrawingEnabled());
  EXPECT_EQ(base->GetCollisionBody(), 0u);  // the collision file is read, its body refused
  EXPECT_EQ(Held(), Block(0, 0, 2, 2));
  CCompartment* cell = world.GetDetailCompartment(2, 1);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->GetId(), 2 + 1 * 3 + 1);
  EXPECT_FLOAT_EQ(cell->GetFadeStart(), 40.0f);
  EXPECT_FLOAT_EQ(cell->GetFadeEnd(), 50.0f);
  EXPECT_TRUE(cell->IsDrawingEnabled());
  EXPECT_EQ(StreamManager::GetCurrentUser(), -1);  // given back after each request

  world.ReleaseCompartmentsSync(3);
  EXPECT_EQ(world.GetCompartmentInSlot(0), nullptr);
  EXPECT_TRUE(Held().empty());
}

// Another user of the archive facade (the animation banks) opens its archive, which
// becomes the current slot: the world's requests still read the level archive.
TEST_F(WorldStreaming, AnotherArchiveMadeCurrentDoesNotHideTheLevelsResources) {
  LevelFiles files;
  files.Grid(3, 1);
  CWorldObject& world = Make(files);
  std::vector<uint8_t> other;
  std::string error;
  ASSERT_TRUE(kestrel::tools::BuildPackedArchive(
      {{1, {{"anim1.bnk", kestrel::tools::RezStorage::kPlain, std::vector<uint8_t>(16, 1)}}}}, &other, &error))
      << error;
  level_.WriteFile("animbank.rez", other);
  ASSERT_EQ(StreamManager::OpenFile("animbank.rez"), 1);
  world.AcquireCompartmentsAsync(6, CVector3(15, 5, 0));
  WaitForCompartmentsToLoad();
  EXPECT_EQ(Held(), Block(0, 0, 2, 0));
}

TEST_F(WorldStreaming, MovingBackAndForthAcrossACellBorderRescuesAndThenReleasesCells) {
  LevelFiles files;
  files.Grid(7, 1);
  Make(files);
  Settle(5, 5);  // cell 0: cells 0..2 wanted
  EXPECT_EQ(Held(), Block(0, 0, 2, 0));
  CCompartment* first = world_->GetDetailCompartment(0, 0);
  const uint32_t drawn = ZQGL::RenderContext::gCurrentFrameNumber;
  first->SetLastDrawnFrame(drawn);  // drawn this frame: kept two rendered frames
  Frame(35, 5);                     // cell 3: cells 1..5 wanted
  EXPECT_EQ(world_->GetNumPendingReleaseRequests(), 1);
  EXPECT_FALSE(first->IsDrawingEnabled());
  ++ZQGL::RenderContext::gCurrentFrameNumber;
  first->SetLastDrawnFrame(drawn + 1);  // stamped again: still one release request
  Frame(35, 5);
  EXPECT_EQ(world_->GetNumPendingReleaseRequests(), 1);
  Frame(5, 5);  // back within two frames: rescued, not loaded again
  EXPECT_EQ(world_->GetNumPendingReleaseRequests(), 0);
  EXPECT_EQ(world_->GetDetailCompartment(0, 0), first);
  EXPECT_TRUE(first->IsDrawingEnabled());

  first->SetLastDrawnFrame(ZQGL::RenderContext::gCurrentFrameNumber);
  Frame(35, 5);
  ++ZQGL::RenderContext::gCurrentFrameNumber;
  Frame(35, 5);
  EXPECT_EQ(world_->GetDetailCompartment(0, 0), first);  // one frame: still held
  ++ZQGL::RenderContext::gCurrentFrameNumber;
  Frame(35, 5);
  EXPECT_EQ(world_->GetDetailCompartment(0, 0), nullptr);  // two frames: released
  Settle(35, 5);
  EXPECT_EQ(Held(), Block(1, 0, 5, 0));
}

TEST_F(WorldStreaming, ACellLeftWhileLoadingIsCancelledFreedAndDropped) {
  LevelFiles files;
  files.Grid(7, 1);
  Make(files);
  DVDHoldReaderForTest(true);
  Frame(5, 5);  // (0,0) starts loading; the reader holds it
  ASSERT_EQ(world_->GetNumPendingAcquireRequests(), 3);
  Frame(65, 5);  // cell 6: cells 4..6 wanted; the load in flight is cancelled
  Frame(65, 5);
  EXPECT_TRUE(Held().empty());
  DVDHoldReaderForTest(false);
  Settle(65, 5);
  EXPECT_EQ(Held(), Block(4, 0, 6, 0));
  EXPECT_NE(world_->GetCellImageId(0, 0), 0u);  // cancelled, not failed: the cell stays
}

// Lets the disc reader go on from inside the next wait pass.
std::atomic<int> g_releasePasses{0};
uint32_t ReleaseReader(uint32_t, int32_t) {
  if (--g_releasePasses <= 0) DVDHoldReaderForTest(false);
  return 0;
}

TEST_F(WorldStreaming, ReleasingEverythingCancelsTheLoadInFlight) {
  LevelFiles files;
  files.Grid(3, 3);
  files.Base("base0.cpt");
  CWorldObject& world = Make(files);
  DVDHoldReaderForTest(true);
  world.AcquireCompartmentsAsync(7, CVector3(15, 15, 0));
  world.BeginUpdate(1.0f);  // the base compartment's image is being read
  g_releasePasses = 1;
  SYNCTASK_add(ReleaseReader, -1, 0);
  world.ReleaseCompartmentsSync(3);
  SYNCTASK_del(ReleaseReader);
  EXPECT_EQ(world.GetNumPendingAcquireRequests(), 0);
  EXPECT_EQ(world.GetCompartmentInSlot(0), nullptr);
  EXPECT_EQ(StreamManager::GetCurrentUser(), -1);
  // The slot buffer is free again: the base loads afterwards.
  world.AcquireCompartmentsAsync(1, CVector3());
  WaitForCompartmentsToLoad();
  EXPECT_NE(world.GetCompartmentInSlot(0), nullptr);
}

TEST_F(WorldStreaming, AFailedReadOrARefusedImageIsDroppedReportedAndNeverWaitedFor) {
  LevelFiles files;
  files.Grid(3, 1);
  std::vector<uint8_t> damaged = cpttest::Image(streamtest::kCellSource);
  damaged[0x4C + 3] = 0x7F;  // the root points outside
  files.Add(LevelFiles::CellName(2, 0), damaged);
  CWorldObject& world = Make(files);
  DVDFailNextReadsForTest(1);
  testing::internal::CaptureStdout();
  world.AcquireCompartmentsAsync(14, CVector3(5, 5, 0));
  WaitForCompartmentsToLoad();  // returns: nothing is left waiting
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_NE(said.find("cell_0_0.cpt: the load failed; the compartment is dropped"), std::string::npos) << said;
  EXPECT_NE(said.find("cell_2_0.cpt: the image is refused"), std::string::npos) << said;
  EXPECT_EQ(Held(), (CellSet{{1, 0}}));
  EXPECT_EQ(world.GetCellImageId(0, 0), 0u);  // dropped for the level: not asked again
  Settle(5, 5);
  EXPECT_EQ(Held(), (CellSet{{1, 0}}));
}

// A base compartment whose image is refused keeps its undamaged collision file: the
// level's floor still holds, and nothing is drawn for it.
TEST_F(WorldStreaming, ARefusedBaseImageKeepsItsCollision) {
  LevelFiles files;
  files.Grid(1, 1);
  files.Base("base0.cpt");
  std::vector<uint8_t> damaged = cpttest::Image(streamtest::kCellSource);
  damaged[0x4C + 3] = 0x7F;  // the root points outside
  files.Add("base0.cpt", damaged);
  kestrel::tools::CollisionSource floor;
  std::string error;
  ASSERT_TRUE(kestrel::tools::ParseCollisionSource(
      "vertex 0 0 0\nvertex 10 0 0\nvertex 10 10 0\ntriangle 0 1 2 0\nmaterial 0 0 0\n", floor, error))
      << error;
  files.Add("9_1_Coll_C0.cdb", kestrel::tools::WriteCollisionFile(floor));
  ASSERT_TRUE(CreateHavokWorld(HavokWorldSettings{}));
  CWorldObject& world = Make(files);
  testing::internal::CaptureStdout();
  world.AcquireCompartmentsAsync(1, CVector3(5, 5, 0));
  WaitForCompartmentsToLoad();
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_NE(said.find("base0.cpt: the image is refused; the compartment keeps its collision"), std::string::npos)
      << said;
  CCompartment* base = world.GetCompartmentInSlot(0);
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(base->GetImage(), nullptr);
  EXPECT_NE(base->GetCollisionBody(), 0u);
  world.ReleaseCompartmentsSync(3);
  EXPECT_EQ(world.GetCompartmentInSlot(0), nullptr);
  world_.reset();
  g_pWorld = nullptr;
  ReleaseHavokWorld();
}

TEST_F(WorldStreaming, AFullAcquireQueueRefusesAndALaterFrameAsksAgain) {
  LevelFiles files;
  files.Grid(7, 7);
  files.Base("base0.cpt");
  CWorldObject& world = Make(files);
  DVDHoldReaderForTest(true);
  world.AcquireCompartmentsAsync(15, CVector3(35, 35, 0));  // base + 25 cells around (3, 3)
  EXPECT_EQ(world.GetNumPendingAcquireRequests(), 26);
  testing::internal::CaptureStdout();
  world.AcquireCompartmentsAsync(14, CVector3(5, 5, 0));  // 5 more cells: only 3 fit
  EXPECT_NE(testing::internal::GetCapturedStdout().find("the acquire queue is full (29)"), std::string::npos);
  EXPECT_EQ(world.GetNumPendingAcquireRequests(), 29);
  DVDHoldReaderForTest(false);
  Settle(5, 5);
  EXPECT_EQ(Held(), Block(0, 0, 2, 2));
}

TEST_F(WorldStreaming, ABaseCompartmentReplacesTheOneInItsSlotAndDropsWaitingCellRequests) {
  LevelFiles files;
  files.Grid(3, 3);
  for (int i = 0; i < 4; ++i) files.Base("base" + std::to_string(i) + ".cpt");
  CWorldObject& world = Make(files);
  world.AcquireCompartmentsAsync(1, CVector3());  // at most the first three
  EXPECT_EQ(world.GetNumPendingAcquireRequests(), 3);
  WaitForCompartmentsToLoad();
  EXPECT_EQ(world.GetIdOfCompartmentInSlot(0), 0u);
  EXPECT_EQ(world.GetIdOfCompartmentInSlot(1), 2u);
  EXPECT_EQ(world.GetIdOfCompartmentInSlot(2), 1u);
  CCompartment* one = world.GetCompartmentInSlot(2);

  world.AcquireCompartmentAsync(1);  // already there
  EXPECT_EQ(world.GetNumPendingAcquireRequests(), 0);
  DVDHoldReaderForTest(true);
  world.AcquireCompartmentsAsync(6, CVector3(15, 15, 0));  // 9 waiting cell requests
  world.AcquireCompartmentAsync(3);  // odd: slot 2, where the cells count too
  EXPECT_EQ(world.GetNumPendingAcquireRequests(), 1);
  EXPECT_FALSE(one->IsDrawingEnabled());
  EXPECT_EQ(world.GetIdOfCompartmentInSlot(2), 1u);
  DVDHoldReaderForTest(false);
  Settle(15, 15);
  EXPECT_EQ(world.GetIdOfCompartmentInSlot(2), 3u);
  Frame(15, 15);  // the bulk acquisition is over: the frames ask for the cells
  Settle(15, 15);
  EXPECT_EQ(Held(), Block(0, 0, 2, 2));
  world.AcquireCompartmentAsync(7);      // beyond the base list: ignored
  EXPECT_EQ(world.GetNumPendingAcquireRequests(), 0);
}

// A cell's model module continues in the cell's relocation archive (the table of id 0):
// the world loads the archive after the image and the module links from both parts.
TEST_F(WorldStreaming, ACellsModelLinksAcrossItsImageAndItsRelocationArchive) {
  meshtest::LinkedMeshes device;
  kestrel::tools::ModelFileLayout layout;
  kestrel::tools::ModelSource model;
  std::string error;
  ASSERT_TRUE(kestrel::tools::ParseModelSource(cpttest::ModelSource(), model, error)) << error;
  const std::vector<uint8_t> file = kestrel::tools::WriteModelFile(model, &layout);
  const auto split = static_cast<std::ptrdiff_t>(layout.symbolTable);
  const std::vector<uint8_t> head(file.begin(), file.begin() + split);
  std::vector<uint8_t> archive;
  ASSERT_TRUE(kestrel::tools::WriteRelocatableArchive({{0, {file.begin() + split, file.end()}}}, 32, archive, error))
      << error;
  const kestrel::tools::CompartmentFileLoader load = [&](const std::string&, bool, std::vector<uint8_t>& bytes,
                                                         std::string&) {
    bytes = head;
    return true;
  };
  kestrel::tools::CompartmentSource source;
  std::vector<uint8_t> image;
  ASSERT_TRUE(kestrel::tools::ParseCompartmentSource("model m\nleaf 0 0 0 1 1 1\n", load, source, error)) << error;
  ASSERT_TRUE(kestrel::tools::WriteCompartmentImage(source, image, error)) << error;

  LevelFiles files;
  files.Grid(2, 1);
  files.table.cells[0].relocation = "cell_0_0.rtc";
  files.table.cells[1].relocation = "missing.rtc";
  files.Add(LevelFiles::CellName(0, 0), image);
  files.Add(LevelFiles::CellName(1, 0), image);
  files.Add("cell_0_0.rtc", archive);
  Make(files);
  Settle(5, 5);
  ASSERT_EQ(Held(), (CellSet{{0, 0}, {1, 0}}));
  const CCompartment* linked = world_->GetDetailCompartment(0, 0);
  ASSERT_EQ(linked->GetNumModels(), 1);
  ASSERT_NE(linked->GetModel(0), nullptr);
  EXPECT_FLOAT_EQ(linked->GetModel(0)->sphereRadius, 1.0f);
  // Without its archive the head alone is refused by the loader: the cell has no model.
  EXPECT_EQ(world_->GetDetailCompartment(1, 0)->GetModel(0), nullptr);
  world_.reset();  // the models go before the device
}

TEST_F(WorldStreaming, BorrowedMemorySwitchesDetailCellsOffUntilReturned) {
  LevelFiles files;
  files.Grid(3, 3);
  Make(files);
  Settle(15, 15);
  EXPECT_EQ(Held().size(), 9u);
  BorrowMemToken token = world_->BorrowMemory(CWorldObject::kBorrowDisablesDetail, 3'000'000);
  ASSERT_NE(token.GetBorrowedMem(), nullptr);
  std::memset(token.GetBorrowedMem(), 0xAB, 3'000'000);
  EXPECT_EQ(world_->BorrowMemory(1, 16).GetBorrowedMem(), nullptr);  // one loan at a time
  Settle(15, 15);
  EXPECT_TRUE(token.FinalizeMemoryAcquire());
  EXPECT_TRUE(Held().empty());
  world_->ReturnBorrowedMemory();
  EXPECT_EQ(token.GetBorrowedMem(), nullptr);
  Settle(15, 15);
  EXPECT_EQ(Held().size(), 9u);
  EXPECT_EQ(world_->BorrowMemory(1, 0x7FFFFFF0).GetBorrowedMem(), nullptr);  // more than there is
}

TEST_F(WorldStreaming, ALevelWithoutAnArchiveHasNothingToStream) {
  world_.reset(new CWorldObject);
  g_pWorld = world_.get();
  world_->AcquireCompartmentsAsync(7, CVector3(1, 2, 3));
  world_->AcquireCompartmentAsync(0);
  EXPECT_EQ(world_->GetNumPendingAcquireRequests(), 0);
  EXPECT_EQ(world_->GetIdOfCompartmentInSlot(1), 0u);
  WaitForCompartmentsToLoad();
}

TEST(World, TheLevelHasOnePhysicsWorld) {
  EXPECT_TRUE(CreateHavokWorld(HavokWorldSettings{}));
  EXPECT_NE(Physics::g_phkWorld, 0u);
  ReleaseHavokWorld();
  EXPECT_EQ(Physics::g_phkWorld, 0u);
}

}  // namespace
