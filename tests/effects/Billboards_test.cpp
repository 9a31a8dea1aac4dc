// Billboards: "BillboardType" records into definitions (each colour, alpha and size
// field shaping the one particle, duplicate ids skipped), and the manager's frozen
// systems, at most 128 a level.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "core/BigEndian.h"
#include "core/ResourceManager.h"
#include "core/VOP.h"
#include "effects/BillboardTypeFields.h"
#include "effects/CBillboardDef.h"
#include "effects/CBillboardManager.h"
#include "effects/CBillboardTypeHandler.h"
#include "effects/CPSManager.h"
#include "effects/CParticleSystem.h"
#include "scene/CDestructorQueue.h"
#include "scene/CScene.h"

namespace {

namespace RM = Vantor::ResourceManager;
namespace F = BillboardTypeField;

// One field of a record: its header and one big-endian word.
struct FieldRecord {
  // The header must stay the first member: the handler is given only its address, so the word has
  // to be reached from there.
  RM::Field::Data head;
  kestrel::be_u32 word;
};

// One field as a case writes it. Both numbers are given and Read sends just one, chosen by the id:
// {kWidth, 2.5f, 0} sends 2.5 and {kRed, 0, 200} sends 200.
struct Value {
  uint32_t id;
  float real;  // used for the real fields
  int integer;
};

// Feeds one record to the handler as begin, fields, end. If BeginResource refuses the record,
// neither its fields nor EndResource follow, which is the path a duplicate id may take.
void Read(CBillboardTypeHandler& handler, int resource, std::initializer_list<Value> fields) {
  const RM::Id type("BillboardType");
  if (!handler.BeginResource(type, resource)) return;
  for (const Value& v : fields) {
    // A real field that a new case uses has to be in this list, or its integer member would be
    // sent in place of the real one.
    const bool real = v.id == F::kWidth || v.id == F::kHeight || v.id == F::kUVAnimRate || v.id == F::kClipFade[0] ||
                      v.id == F::kClipFade[1] || v.id == F::kClipFade[2] || v.id == F::kClipFade[3];
    FieldRecord record{};
    record.head.id = v.id;
    // The size covers the payload word alone, not the header.
    record.head.size = 4;
    // A real keeps its bit pattern, so 2.5f goes out as 0x40200000. A negative integer wraps to
    // its two's complement, so -9 goes out as 0xFFFFFFF7 and the handler has to read it back as
    // signed.
    record.word = real ? std::bit_cast<uint32_t>(v.real) : static_cast<uint32_t>(v.integer);
    handler.ProcessField(type, resource, RM::Field(&record.head));
  }
  handler.EndResource(type, resource);
}

class Billboards : public testing::Test {
 protected:
  void SetUp() override {
    VOP_startmemory();
    CDestructorQueue::InitClass();
    CBillboardManager::InitClass();
    CBillboardManager::Init();
  }
  // These classes keep static state from test to test, so all of it is given back here. This runs
  // even when a test stops early at an ASSERT.
  void TearDown() override {
    CBillboardManager::Shutdown();
    CDestructorQueue::Reset();
    CPSManager::Reset();
    CScene::g_scene.Reset();
  }
  // The pointer is fetched anew at each call and not checked for null. The level test calls this
  // after Shutdown too, so the handler has to outlive the pool.
  static CBillboardTypeHandler& Handler() { return *CBillboardManager::GetHandler(); }
};

// Each case reads one record and checks one getter. The colour cases look at different components
// and colour sets, so a field stored in the wrong place shows up. Width 2.5 must fill both minimum
// and maximum, hence the sum of 5, and an emit delay of 59 doubled gives 118.
TEST_F(Billboards, RecordFieldsShapeTheDefinition) {
  const struct {
    const char* what;
    std::initializer_list<Value> fields;
    // Lambdas without captures convert to this pointer type. Returning float lets bytes, flags and
    // reals share one comparison.
    float (*get)(const CBillboardDef&);
    float expected;
  } cases[] = {
      {"red of the end maximum", {{F::kRed, 0, 200}, {F::kGreen, 0, 100}, {F::kBlue, 0, 50}},
       [](const CBillboardDef& d) { return float(d.GetColorEndMax().r); }, 200},
      {"green of the start minimum", {{F::kRed, 0, 200}, {F::kGreen, 0, 100}, {F::kBlue, 0, 50}},
       [](const CBillboardDef& d) { return float(d.GetColorStart().g); }, 100},
      {"blue of the end minimum", {{F::kRed, 0, 200}, {F::kGreen, 0, 100}, {F::kBlue, 0, 50}},
       [](const CBillboardDef& d) { return float(d.GetColorEnd().b); }, 50},
      {"negative red", {{F::kRed, 0, -9}}, [](const CBillboardDef& d) { return float(d.GetColorStartMax().r); }, 0},
      {"alpha to all three", {{F::kAlpha, 0, 77}}, [](const CBillboardDef& d) { return float(d.GetEndAlpha()); }, 77},
      {"negative alpha", {{F::kAlpha, 0, -5}}, [](const CBillboardDef& d) { return float(d.GetStartAlphaMax()); }, 0},
      {"fog -1 stays on", {{F::kDisableFog, 0, -1}}, [](const CBillboardDef& d) { return float(d.GetDisableFog()); }, 0},
      {"fog 1 off", {{F::kDisableFog, 0, 1}}, [](const CBillboardDef& d) { return float(d.GetDisableFog()); }, 1},
      {"width", {{F::kWidth, 2.5f, 0}}, [](const CBillboardDef& d) { return d.GetSizeMinWidth() + d.GetSizeMaxWidth(); }, 5},
      {"height", {{F::kHeight, 1.5f, 0}}, [](const CBillboardDef& d) { return d.GetSizeMaxHeight(); }, 1.5f},
      {"axis preset 1", {{F::kAxisPreset, 0, 1}}, [](const CBillboardDef& d) { return d.GetAxis().y; }, 1},
      {"axis preset 3 changes nothing", {{F::kAxisPreset, 0, 0}, {F::kAxisPreset, 0, 3}},
       [](const CBillboardDef& d) { return d.GetAxis().x; }, 1},
      {"axis type 5", {{F::kAxisType, 0, 5}}, [](const CBillboardDef& d) { return float(d.GetAxisType()); }, 2},
      {"frames across 300", {{F::kHorizCount, 0, 300}}, [](const CBillboardDef& d) { return float(d.GetHorizCount()); }, 255},
      {"far full", {{F::kClipFade[3], 40, 0}}, [](const CBillboardDef& d) { return d.GetFarFull(); }, 40},
      {"one emission every 118 ticks", {}, [](const CBillboardDef& d) { return float(d.GetEmitDelay() * 2); }, 118},
      {"one particle an emission", {}, [](const CBillboardDef& d) { return float(d.GetEmitRate()); }, 1},
      {"eternal", {}, [](const CBillboardDef& d) { return d.GetSysLifetime(); }, 0},
      {"still", {}, [](const CBillboardDef& d) { return d.GetVelMax().z + d.GetSpinMax(); }, 0},
      {"same size at the end", {}, [](const CBillboardDef& d) { return d.GetEffectiveEndScaleY(); }, 1},
  };
  // Each case needs an id of its own, since a second record of a known id is skipped and the case
  // would see the earlier definition.
  int resource = 1;
  for (const auto& c : cases) {
    // An empty field list still makes a definition, so the last five cases check what a record
    // gives by default.
    Read(Handler(), resource, c.fields);
    const CBillboardDef* def = Handler().Find(static_cast<uint32_t>(resource));
    ASSERT_NE(def, nullptr) << c.what;
    EXPECT_FLOAT_EQ(c.get(*def), c.expected) << c.what;
    ++resource;
  }
}

TEST_F(Billboards, ASecondRecordOfAnIdIsSkippedWhole) {
  Read(Handler(), -7, {{F::kRed, 0, 10}});
  // The alpha is new in this record, so the checks below catch a merge of the two records as well
  // as an overwrite.
  Read(Handler(), -7, {{F::kRed, 0, 90}, {F::kAlpha, 0, 50}});
  ASSERT_EQ(Handler().GetCount(), 1);
  // The handler takes the id as int but Find takes it unsigned: -7 becomes 4294967289, the same 32
  // bits.
  const CBillboardDef* def = Handler().Find(static_cast<uint32_t>(-7));
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(def->GetColorStart().r, 10);
  EXPECT_EQ(def->GetEndAlpha(), 0);
}

TEST_F(Billboards, TheLevelHoldsAHundredAndTwentyEightFrozenBillboards) {
  Read(Handler(), 5, {{F::kWidth, 1, 0}});
  CMatrix at(true);
  // Three different coordinates, so that the 4 read back below can come only from y.
  at.SetPos(CVector3(3, 4, 5));
  CBillboardManager& manager = *CBillboardManager::GetSingleton();
  EXPECT_EQ(manager.CreateBillboard(6, at), nullptr);  // no definition
  for (int i = 0; i < CBillboardManager::kLevelPoolSize; ++i) {
    CBillboard* billboard = manager.CreateBillboard(5, at);
    ASSERT_NE(billboard, nullptr) << i;
    const CParticleSystem* system = billboard->GetSceneNode()->AsProceduralParticleSystem();
    ASSERT_NE(system, nullptr);
    EXPECT_TRUE(system->IsFrozen());
    EXPECT_EQ(system->GetTMLocalToWorld().GetPos().y, 4.0f);
  }
  // The live count is taken with the pool full, so a refused call that had already made a particle
  // system would show as one more.
  const int systems = CParticleSystem::GetLiveCount();
  EXPECT_EQ(manager.CreateBillboard(5, at), nullptr);  // the 129th
  EXPECT_EQ(CParticleSystem::GetLiveCount(), systems);
  // Reset empties the pool but keeps the definitions: id 5 can be created again without reading
  // its record anew.
  CBillboardManager::Reset();
  EXPECT_EQ(manager.GetCount(), 0);
  EXPECT_NE(manager.CreateBillboard(5, at), nullptr);
  // Shutdown drops the definitions and the pool as well. TearDown calls it once more, so a second
  // call has to be harmless.
  CBillboardManager::Shutdown();
  EXPECT_EQ(Handler().GetCount(), 0);
  EXPECT_EQ(manager.GetPoolSize(), 0);
}

// Billboards take their seeds from a sequence of their own, not from the game's
// generator: billboards of one definition differ, and a restart gives the same seeds
// again (seeds drawn from the game's generator would not repeat).
TEST_F(Billboards, SeedsComeFromTheBillboardsOwnSequence) {
  Read(Handler(), 5, {{F::kWidth, 1, 0}});
  const CMatrix at(true);
  CBillboardManager& manager = *CBillboardManager::GetSingleton();
  // The lambda returns a value, so it cannot use ASSERT. A failed creation gives a short list,
  // which the size check below reports.
  const auto seeds = [&] {
    std::vector<uint32_t> made;
    for (int i = 0; i < 3; ++i) {
      CBillboard* billboard = manager.CreateBillboard(5, at);
      if (billboard == nullptr) return made;
      made.push_back(billboard->GetSceneNode()->AsProceduralParticleSystem()->GetSeed());
    }
    return made;
  };
  const std::vector<uint32_t> first = seeds();
  ASSERT_EQ(first.size(), 3u);
  EXPECT_NE(first[0], first[1]);
  EXPECT_NE(first[1], first[2]);
  // The comparison after this Reset covers the whole list, so both the values and their order have
  // to repeat.
  CBillboardManager::Reset();
  EXPECT_EQ(seeds(), first);
  EXPECT_EQ(Handler().Find(5)->GetRandomSeed(), 0) << "the shared definition keeps its own seed";
}

}  // namespace
