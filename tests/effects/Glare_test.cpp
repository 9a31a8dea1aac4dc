// Glare kinds written by the level writer and set up from their records, their fades,
// the flare's size, the pool that gives glares their ids and places them in the scene,
// their directions, and the in-flight table of occlusion queries read two frames late.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/MathFun.h"
#include "core/MemoryLibrary.h"
#include "core/VOP.h"
#include "effects/CGlare.h"
#include "effects/CGlareManager.h"
#include "effects/CGlareResource.h"
#include "effects/GlareVisibilitySlots.h"
#include "scene/CScene.h"
#include "tools/writers/GlareWriter.h"

namespace {

namespace RM = Vantor::ResourceManager;

// Init corrects the inner angle before it looks at the outer one. With 95 and 10 the inner becomes
// 0 first, so the outer 10 is past it and stays 10; compared with 95 it would have become 125.
// With -5 and 0 the inner becomes 0, the outer is then not past it, and 0 + 30 gives 30.
TEST(GlareRecords, DistancesAndAnglesAreSetUpAsRead) {
  const struct {
    float fadeStart, fadeEnd, inner, outer;      // as read
    float wantStart, wantEnd, wantInner, wantOuter;  // angles in degrees before the cosine
  } cases[] = {
      {0, 0, 0, 0, 0, 0, 0, 0},            // nothing set: no fades, no cosines
      {-50, 200, 0, 0, 50, 200, 0, 0},     // negative start made positive
      {100, 80, 0, 0, 100, 101, 0, 0},     // end not past start: 1 + start
      {-100, -200, 0, 0, 100, 101, 0, 0},  // end compared with the start as read
      {0, 300, 0, 0, 0, 300, 0, 0},
      {0, 0, 95, 10, 0, 0, 0, 10},         // inner of 90 or more becomes 0
      {0, 0, 40, 20, 0, 0, 40, 70},        // outer not past inner: inner + 30
      {0, 0, -5, 0, 0, 0, 0, 30},
      {0, 0, 10, 45, 0, 0, 10, 45},
  };
  for (const auto& c : cases) {
    CGlareResource record;
    record.fadeStart = c.fadeStart;
    record.fadeEnd = c.fadeEnd;
    record.innerAngle = c.inner;
    record.outerAngle = c.outer;
    record.Init();
    // When both angles are 0 as read, the fields must stay 0 and not become cos 0 = 1. The choice
    // is made from the angles as read, because a wanted inner angle of 0 also occurs in rows where
    // the cosine is taken.
    const bool angles = c.inner != 0 || c.outer != 0;
    const std::string label = std::to_string(c.fadeStart) + " " + std::to_string(c.inner);
    EXPECT_FLOAT_EQ(record.fadeStart, c.wantStart) << label;
    EXPECT_FLOAT_EQ(record.fadeEnd, c.wantEnd) << label;
    EXPECT_FLOAT_EQ(record.innerAngle, angles ? std::cos(c.wantInner * kestrel::core::kDegreesToRadians) : 0.0f) << label;
    EXPECT_FLOAT_EQ(record.outerAngle, angles ? std::cos(c.wantOuter * kestrel::core::kDegreesToRadians) : 0.0f) << label;
  }
}

// The two fades multiply. At distance 200 between 100 and 300 the distance part is (300 - 200) /
// 200 = 0.5, and halfway between the cosines the angle part is 0.5, so both together give 0.25.
// Outside the ranges each part is held at 0 or 1, as at distances 50 and 400.
TEST(GlareRecords, BrightnessFadesWithDistanceAndAngle) {
  CGlareResource faded;
  faded.fadeStart = 100;
  faded.fadeEnd = 300;
  faded.innerAngle = 10;
  faded.outerAngle = 40;
  faded.Init();
  // The angle fade is linear in the cosine and not in degrees, so its midpoint is the mean of the
  // two cosines. At 25 degrees, the middle in degrees, the brightness would be about 0.64 and not
  // 0.5.
  const float cosInner = std::cos(10 * kestrel::core::kDegreesToRadians), cosOuter = std::cos(40 * kestrel::core::kDegreesToRadians);
  // This record never goes through Init: a default record must already give full brightness at any
  // distance, even with a cosine of -1.
  const CGlareResource plain;  // no fades at all
  const struct {
    const CGlareResource* record;
    float distance, cosine, brightness;
  } cases[] = {
      {&plain, 1e6f, -1.0f, 1.0f},
      {&faded, 50, 1.0f, 1.0f},
      {&faded, 200, 1.0f, 0.5f},
      {&faded, 300, 1.0f, 0.0f},
      {&faded, 400, 1.0f, 0.0f},
      {&faded, 50, cosOuter, 0.0f},
      {&faded, 50, (cosInner + cosOuter) / 2, 0.5f},
      {&faded, 200, (cosInner + cosOuter) / 2, 0.25f},
      {&faded, 50, 0.0f, 0.0f},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(c.record->Brightness(c.distance, c.cosine), c.brightness, 1e-5f) << c.distance << " " << c.cosine;
}

// The sizes lie on a straight line, 512 * (0.1 + 0.4 * b): for b = 0.5 that is 512 * 0.3 = 153.6.
TEST(GlareRecords, FlareHalfSizeGrowsFromATenthToAHalfOf512) {
  const struct {
    float b, halfSize;
  } cases[] = {{0.0f, 51.2f}, {0.5f, 153.6f}, {1.0f, 256.0f}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(GlareFlareHalfSize(c.b), c.halfSize) << c.b;
}

TEST(GlareRecords, RecordsPastTheAnnouncedCountAreSkippedWithAMessage) {
  // One manager serves all the rows, so each Notify must also drop the records of the row before.
  // After the first row keeps id 100, the second announces 0 and must no longer find it.
  CGlareManager manager;
  const CGlareManager::Id type("GlareType");
  const struct {
    int announced, records, kept;
  } cases[] = {{1, 2, 1}, {0, 1, 0}, {3, 3, 3}};
  for (const auto& c : cases) {
    manager.Notify(type, RM::NotifyParams{c.announced});
    testing::internal::CaptureStdout();
    for (int i = 0; i < c.records; ++i) {
      // BeginResource answers true for a skipped record too, so the reader carries on through the
      // stream; only the count and the message show the skip.
      EXPECT_TRUE(manager.BeginResource(type, 100 + i));
      manager.EndResource(type, 100 + i);
    }
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(manager.GetRecordCount(), c.kept) << c.announced;
    EXPECT_EQ(printed.find("more records than") != std::string::npos, c.records > c.announced) << printed;
    for (int i = 0; i < c.kept; ++i) EXPECT_NE(manager.FindRecord(100 + i), nullptr) << i;
    // In the first two rows this id was offered and skipped; in the last, where all three fit, 103
    // was never offered.
    EXPECT_EQ(manager.FindRecord(100 + c.kept), nullptr);
  }
}

// The writer's record read by the manager, one field word at a time.
void ReadWritten(CGlareManager& manager, int resource, const kestrel::tools::LevelStreamResource& written) {
  const CGlareManager::Id type("GlareType");
  manager.BeginResource(type, resource);
  // A field of 8 bytes reaches the manager as two calls with the same id, in the order written, so
  // the manager has to tell the first value from the second by order. Bytes left over after the
  // last whole word are not passed on.
  for (const kestrel::tools::LevelStreamField& field : written.fields) {
    for (size_t at = 0; at + 4 <= field.data.size(); at += 4) {
      // The word lies directly behind the header because the Field is given nothing but the
      // header's address and has to find its value from there.
      struct {
        RM::Field::Data head;
        uint8_t word[4];
      } record{};
      record.head.id = field.id;
      record.head.kind = field.kind;
      record.head.size = 4;
      std::memcpy(record.word, field.data.data() + at, 4);
      manager.ProcessField(type, resource, RM::Field(&record.head));
    }
  }
  manager.EndResource(type, resource);
}

// The expected angles are 10 and 40 as written, not their cosines: reading a record through
// EndResource does not yet run the set-up that Init does. The row without pairs shows that a field
// left out of the text reads as 0.
TEST(GlareRecords, TheWritersPairsAreTheFieldsTheManagerReads) {
  const struct {
    std::vector<std::string> pairs;
    uint32_t image;
    float size, fadeStart, fadeEnd, inner, outer;
  } cases[] = {
      {{"texture=Sun_Image", "size=3", "angles=10,40"}, kestrel::tools::LevelStreamId("Sun_Image"), 3, 0, 0, 10, 40},
      {{"fade=50,200", "size=0.5"}, 0, 0.5f, 50, 200, 0, 0},
      {{}, 0, 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    kestrel::tools::LevelStreamResource written;
    std::vector<std::string> assets;
    std::string error;
    ASSERT_TRUE(kestrel::tools::MakeGlareTypeResource("Sun", c.pairs, written, assets, error)) << error;
    EXPECT_EQ(written.type, kestrel::tools::LevelStreamId("GlareType"));
    CGlareManager manager;
    // One record has to be announced first, or the manager would skip it and FindRecord would
    // return null.
    manager.Notify(CGlareManager::Id("GlareType"), RM::NotifyParams{1});
    ReadWritten(manager, static_cast<int>(written.id), written);
    // The record went in under written.id and is looked up by the id of the name, so this also
    // checks that the writer uses the name's id.
    const CGlareResource* record = manager.FindRecord(kestrel::tools::LevelStreamId("Sun"));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->imageAsset, c.image);
    EXPECT_EQ(record->size, c.size);
    EXPECT_EQ(record->fadeStart, c.fadeStart);
    EXPECT_EQ(record->fadeEnd, c.fadeEnd);
    EXPECT_EQ(record->innerAngle, c.inner);
    EXPECT_EQ(record->outerAngle, c.outer);
  }
  // In order: too many values, too few, values that are not numbers, an unknown key, and a key
  // without a value. The error has to quote the pair as it was given, so that the line can be
  // found in the source text.
  for (const char* bad : {"size=1,2", "angles=10", "fade=a,b", "colour=1", "size"}) {
    kestrel::tools::LevelStreamResource written;
    std::vector<std::string> assets;
    std::string error;
    EXPECT_FALSE(kestrel::tools::MakeGlareTypeResource("Sun", {bad}, written, assets, error)) << bad;
    EXPECT_NE(error.find(bad), std::string::npos) << error;
  }
}

// Slots are handed out in rising order from 0, and Reset must start that order again. A refused
// request returns -1 and leaves the count in use at the pool's size.
TEST(GlarePool, SlotsAreTheIdsAndComeBackAtEveryRestart) {
  CGlareManager manager;
  manager.Init();
  for (int restart = 0; restart < 3; ++restart) {
    for (int i = 0; i < CGlareManager::kPoolSize; ++i) EXPECT_EQ(manager.AcquireSlot(), i) << restart;
    EXPECT_EQ(manager.AcquireSlot(), -1) << "a full pool creates nothing";
    EXPECT_EQ(manager.GetSlotsInUse(), CGlareManager::kPoolSize);
    manager.Reset();
    EXPECT_EQ(manager.GetSlotsInUse(), 0);
  }
  manager.Shutdown();
  EXPECT_FALSE(manager.IsInitialised());
}

TEST(GlarePool, GlaresShowTheirKindInTheSceneUntilTheRestart) {
  VOP_startmemory();
  CGlareManager manager;
  manager.Init();
  // Each glare holds the address of this record and no copy of it, so the record has to outlive
  // the glares' use of it, here until the last Reset.
  CGlareResource kind;
  kind.nameId = 0x1234;
  for (int restart = 0; restart < 2; ++restart) {
    for (int i = 0; i < CGlareManager::kPoolSize; ++i) {
      CGlare* glare = manager.TakeGlare(kind);
      ASSERT_NE(glare, nullptr) << i;
      EXPECT_EQ(glare->GetId(), i);
      EXPECT_EQ(glare->GetRecord(), &kind);
      EXPECT_TRUE(CScene::g_scene.IsNodeInScene(glare->GetRenderNode())) << i;
    }
    testing::internal::CaptureStdout();
    EXPECT_EQ(manager.TakeGlare(kind), nullptr) << "a full pool creates nothing";
    // The expected text spells out 64 while the loops use kPoolSize, so a change of the pool's
    // size has to be made here too.
    EXPECT_NE(testing::internal::GetCapturedStdout().find("all 64 glares are in use"), std::string::npos);
    manager.Reset();
    // Reset leaves the glare objects in the pool and clears only their record and their place in
    // the scene. The second pass then takes the same ids again from 0.
    for (int i = 0; i < CGlareManager::kPoolSize; ++i) {
      EXPECT_EQ(manager.GetGlare(i)->GetRecord(), nullptr) << i;
      EXPECT_FALSE(CScene::g_scene.IsNodeInScene(manager.GetGlare(i)->GetRenderNode())) << i;
    }
  }
  manager.Shutdown();
}

// The default heap's free bytes and the small-block pools' blocks in use.
std::vector<int64_t> HeapUse() {
  std::vector<int64_t> use{MEM_totalunused(0)};
  for (const MemPool& pool : g_smallPool) use.push_back(pool.UsedCount());
  return use;
}

TEST(GlarePool, GlaresKeptForALockedSceneGoWithTheManager) {
  VOP_startmemory();
  // Taken before the manager exists, so that everything it allocates has to be given back for the
  // last comparison to hold.
  const std::vector<int64_t> before = HeapUse();
  {
    // The manager lives in its own block: its destructor runs after the Unlock and before the heap
    // is measured again.
    CGlareManager manager;
    manager.Init();
    CGlareResource kind;
    kind.nameId = 0x99;
    ASSERT_NE(manager.TakeGlare(kind), nullptr);
    // With the scene locked, removals are held back, so Shutdown cannot free the glares yet. They
    // stay reachable through GetGlare, and the destructor has to free them once the lock is gone.
    CScene::g_scene.Lock();
    manager.Shutdown();
    EXPECT_NE(manager.GetGlare(0), nullptr) << "kept while the scene holds its removals";
    CScene::g_scene.Unlock();
  }
  EXPECT_EQ(HeapUse(), before);
}

// For (-3, 0, 4) the length is 5, giving (-0.6, 0, 0.8). Squaring 2e38 would give 4e76, past a
// float's largest value of about 3.4e38, and squaring 4e-30 would give 0, so such positions need
// scaling before the length is taken. A NaN in the result would fail EXPECT_NEAR, so the NaN and
// infinite rows prove a true zero vector.
TEST(GlarePlacement, DirectionIsThePlacedPositionMadeUnitLength) {
  const float nan = std::nanf("");
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    CVector3 position, direction;
  } cases[] = {
      {{0, 100, 25}, {0, 0.970142500f, 0.242535625f}},
      {{-3, 0, 4}, {-0.6f, 0, 0.8f}},
      {{0, 0, 0}, {0, 0, 0}},        // length 0: kept as it is
      {{nan, 1, 0}, {0, 0, 0}},      // not a number: no direction
      {{2e38f, 2e38f, 0}, {0.707106769f, 0.707106769f, 0}},  // square beyond a float: scaled
      {{0, -1.5e38f, 2e38f}, {0, -0.6f, 0.8f}},
      {{3e-30f, 0, -4e-30f}, {0.6f, 0, -0.8f}},     // square below a float: scaled
      {{1e-39f, 0, 0}, {0, 0, 0}},                  // length below a normal float: none
      {{inf, 0, 0}, {0, 0, 0}},                     // infinite: no direction
      {{1, -inf, 1}, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    const CVector3 direction = CGlare::DirectionOf(c.position);
    EXPECT_NEAR(direction.x, c.direction.x, 1e-6f) << c.position.x << " " << c.position.y;
    EXPECT_NEAR(direction.y, c.direction.y, 1e-6f) << c.position.x << " " << c.position.y;
    EXPECT_NEAR(direction.z, c.direction.z, 1e-6f) << c.position.x << " " << c.position.y;
  }
}

// The answers the fake GPU gives: arrived or not, with its counts.
struct Answer {
  bool arrived;
  uint16_t visible, total;
};
// Shared by the file because ReadAnswer has no parameter that could carry it; each test sets it
// before reading.
Answer gAnswer{};
// The counts are filled in even when the answer has not arrived, so a reader that ignored the
// returned flag would show up as a fraction other than 0.
bool ReadAnswer(int, uint16_t& visible, uint16_t& total) {
  visible = gAnswer.visible;
  total = gAnswer.total;
  return gAnswer.arrived;
}

// An entry is (frame % 3) * 256 + glare * 4 + view. Frame 4, glare 2, view 1 gives 256 + 8 + 1 =
// 265. A glare outside 0 to 63 or a view outside 0 to 3 gives -1, since it would otherwise land in
// a neighbour's entry.
TEST(GlareVisibility, EntriesSpreadOverThreeFramesOfGlaresAndViews) {
  const struct {
    uint32_t frame;
    int glare, view, entry;
  } cases[] = {{0, 0, 0, 0},   {1, 0, 0, 256}, {2, 0, 0, 512}, {3, 0, 0, 0},   {5, 63, 3, 767},
               {4, 2, 1, 265}, {0, 64, 0, -1}, {0, -1, 0, -1}, {0, 0, 4, -1}, {0, 0, -1, -1}};
  for (const auto& c : cases)
    EXPECT_EQ(GlareVisibilitySlots::Entry(c.frame, c.glare, c.view), c.entry) << c.frame << " " << c.glare;
}

// A read in frame 9 looks at the entry of frame 7. A read in frame 12 looks at frame 10, which
// shares its slot with frame 7, so the issuing frame must be compared as well. Frames 0 and 1 need
// their own way out: 1 - 2 wraps in unsigned arithmetic to a multiple of 3, which would hit slot 0
// and drop the query of frame 0.
TEST(GlareVisibility, AnswersAreReadTwoFramesLateAndOnlyOnce) {
  const struct {
    uint32_t issued, read;  // frame the query went out in, frame it is read in
    Answer answer;
    float fraction;
    bool stillInFlight;
  } cases[] = {
      {0, 0, {true, 10, 10}, 0.0f, true},    // the first two frames have no answers
      {0, 1, {true, 10, 10}, 0.0f, true},
      {0, 2, {true, 5, 20}, 0.25f, false},
      {7, 9, {true, 40, 20}, 1.0f, false},   // clamped
      {7, 9, {true, 0, 20}, 0.0f, false},    // fully occluded
      {7, 9, {true, 3, 0}, 0.0f, false},     // nothing drawn
      {7, 9, {false, 10, 10}, 0.0f, true},   // not arrived: stays in flight
      {7, 10, {true, 10, 10}, 0.0f, true},   // no query in that frame's slot
      {7, 12, {true, 10, 10}, 0.0f, false},  // same slot, three frames older: stale, dropped
      {4, 12, {true, 10, 10}, 0.0f, false},
  };
  for (const auto& c : cases) {
    GlareVisibilitySlots slots;
    const int entry = GlareVisibilitySlots::Entry(c.issued, 5, 2);
    slots.MarkInFlight(entry, c.issued);
    gAnswer = c.answer;
    EXPECT_FLOAT_EQ(slots.ReadTwoFramesAgo(c.read, 5, 2, ReadAnswer), c.fraction) << c.issued << " " << c.read;
    EXPECT_EQ(slots.InFlight(entry), c.stillInFlight) << c.issued << " " << c.read;
  }
}

// Pending means that now - issued is 0, 1 or 2. With a query from frame 9 and now at 3 the
// unsigned difference wraps to a huge number, so it counts as stale.
TEST(GlareVisibility, AQueryIsPendingForTwoFramesThenStale) {
  const struct {
    uint32_t issued, now;
    bool pending;
  } cases[] = {{9, 9, true}, {9, 10, true}, {9, 11, true}, {9, 12, false}, {9, 15, false}, {9, 3, false}};
  for (const auto& c : cases) {
    GlareVisibilitySlots slots;
    const int entry = GlareVisibilitySlots::Entry(c.issued, 1, 0);
    EXPECT_FALSE(slots.QueryPending(entry, c.now));
    slots.MarkInFlight(entry, c.issued);
    EXPECT_EQ(slots.QueryPending(entry, c.now), c.pending) << c.issued << " " << c.now;
  }
}

TEST(GlareVisibility, ARestartForgetsTheQueriesInFlight) {
  CGlareManager manager;
  manager.Init();
  GlareVisibilitySlots& slots = manager.Visibility();
  const int entry = GlareVisibilitySlots::Entry(4, 3, 1);
  slots.MarkInFlight(entry, 4);
  manager.Reset();
  EXPECT_FALSE(slots.InFlight(entry));
  gAnswer = {true, 10, 10};
  // A read in frame 6 looks at frame 4, where the query was marked. Had it survived the Reset, 10
  // of 10 would give 1 here.
  EXPECT_FLOAT_EQ(slots.ReadTwoFramesAgo(6, 3, 1, ReadAnswer), 0.0f);
  manager.Shutdown();
}

}  // namespace
