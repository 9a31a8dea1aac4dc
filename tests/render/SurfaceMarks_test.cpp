// Decals and strips: the record handlers, the decal pool and its reuse, the strip pool,
// ribbon cuts and expiry, and both drawn through the immediate textured draw into a
// frame compared exactly with pictures that were looked at.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/AssetTable.h"
#include "core/MathRandom.h"
#include "core/Registry.h"
#include "core/ResourceManager.h"
#include "core/ResourceTypeHandlers.h"
#include "core/VOP.h"
#include "gfxlib/TAR.h"
#include "platform/arena/ByteSwap.h"
#include "render/CCamera.h"
#include "render/CDecalManagerPrivate.h"
#include "render/DecalTypeFields.h"
#include "scene/CCollision.h"
#include "render/CDecalManager.h"
#include "scene/CDestructorQueue.h"
#include "render/CDrawContext.h"
#include "scene/CScene.h"
#include "render/CStripManager.h"
#include "render/CProjector.h"
#include "render/CScreen.h"
#include "render/CViewport.h"
#include "render/TextureAsset.h"
#include "tests/render/RelocationStream.h"
#include "tests/support/CurrentScreen.h"
#include "tools/writers/LevelStreamWriter.h"
#include "tools/writers/ShapeWriter.h"
#include "tools/writers/StripTypeWriter.h"
#include "world/CSurfaceType.h"

namespace {

namespace RM = Vantor::ResourceManager;

// One field record of the level stream: header and a single big-endian word.
struct FieldRecord {
  // Twelve header bytes and then the value: the id, a zero word, the payload size of 4, and the
  // word itself at offset 12, which makes 16 in all.
  FieldRecord(uint32_t id, uint32_t word) {
    kestrel::StoreBE32(bytes, id);
    kestrel::StoreBE32(bytes + 4, 0);
    kestrel::StoreBE32(bytes + 8, 4);
    kestrel::StoreBE32(bytes + 12, word);
  }
  // The field refers to this object's own bytes, so the record has to outlive the use of it.
  RM::Field Get() const { return RM::Field(reinterpret_cast<const RM::Field::Data*>(bytes)); }
  // The bytes are read through a Field::Data pointer, hence the word alignment.
  alignas(4) uint8_t bytes[16];
};

uint32_t FloatWord(float value) {
  uint32_t word;
  // Copies the bit pattern without converting the number; StoreBE32 then puts it in big-endian
  // order.
  std::memcpy(&word, &value, 4);
  return word;
}

// Runs one record through the handler registered for the type.
void Record(const char* type, const std::vector<FieldRecord>& fields) {
  const RM::Id id(type);
  RM::HandlerList::Entry* entry = RM::g_Handlers.Find(id);
  // In a helper a failed ASSERT leaves just the helper, and the calling test goes on with nothing
  // recorded.
  ASSERT_NE(entry, nullptr) << type;
  // The same sequence for a whole record: begin, the fields in the order given, end. The handler
  // must already be registered, so InitClass of the manager comes before this.
  entry->handler->BeginResource(id, 0);
  for (const FieldRecord& field : fields) entry->handler->ProcessField(id, 0, field.Get());
  entry->handler->EndResource(id, 0);
}

// A shape file of one 8x8 I8 checker: also a texture asset (its first directory
// entry's offset is the word at byte 20). In console memory for the graphics library.
class CheckerAsset {
 public:
  CheckerAsset() {
    kestrel::tools::ShapeEntry shape;
    shape.name = "chk1";
    shape.type = 17;  // I8; an 8x8 image is two whole tiles, the same bytes as linear
    shape.width = shape.height = 8;
    shape.tiled = true;
    // Halving both coordinates makes squares of 2x2 texels: (0,0) gives 0, so 0x60, and (2,0)
    // gives 1, so 0xFF.
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) shape.pixels.push_back(((x / 2 + y / 2) % 2) != 0 ? 0xFF : 0x60);
    const std::vector<uint8_t> file = kestrel::tools::WriteShapeFile({shape});
    mSize = uint32_t(file.size());
    mData = static_cast<uint8_t*>(VOP_alloc("checker asset", int32_t(mSize), 0));
    std::copy(file.begin(), file.end(), mData);
  }
  ~CheckerAsset() { VOP_free(mData); }
  const void* Data() const { return mData; }
  uint32_t Size() const { return mSize; }

 private:
  uint8_t* mData = nullptr;
  uint32_t mSize = 0;
};

class DecalTest : public testing::Test {
 protected:
  void SetUp() override {
    // Console memory has to be started before the managers are set up, and InitClass before Record
    // can find the handler.
    VOP_startmemory();
    CDecalManager::InitClass();
    CDecalManager::Init();
  }
  void TearDown() override {
    CDecalManager::Shutdown();
    CScene::g_scene.Reset();
  }
};

TEST_F(DecalTest, RecordsGiveSetsWithTheirRules) {
  // The handlers report on standard output, so the capture must surround the record and end before
  // the text is searched.
  testing::internal::CaptureStdout();
  // A width of -2 and a column count of -3 are not usable and both end as 1, while the row count
  // of 2 is kept. Rotation is given in degrees and held in radians, so 180 becomes 3.1415927. The
  // last field has an id the handler does not know, which gives a warning and leaves the rest of
  // the record in force.
  Record("DecalType", {FieldRecord(0xE9915EB8, 0x1234), FieldRecord(0x8C1A452F, FloatWord(-2.0f)),
                       FieldRecord(0x970FC046, FloatWord(0.5f)), FieldRecord(0x30B1419E, FloatWord(180.0f)),
                       FieldRecord(0x7AB84F80, uint32_t(-3)), FieldRecord(0x94C51280, 2),
                       FieldRecord(0x11111111, 0)});
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("WARNING: Unknown field in Decal field id is 0x11111111"), std::string::npos);
  EXPECT_NE(printed.find("WARNING: Cannot find decal texture!"), std::string::npos);
  CDecalManagerPrivate* manager = CDecalManager::GetSingleton();
  ASSERT_EQ(manager->GetSetCount(), 1);
  const DecalSet& set = manager->GetSet(0);
  EXPECT_EQ(set.identifier, 0x1234u);
  EXPECT_EQ(set.widthScale, 1.0f);
  EXPECT_EQ(set.heightScale, 1.0f);
  EXPECT_EQ(set.minSize, 0.5f);
  EXPECT_FLOAT_EQ(set.rotationRange, 3.1415927f);
  EXPECT_EQ(set.columns, 1.0f);
  EXPECT_EQ(set.rows, 2.0f);
  // A record without a texture still gives a set; just the texture stays null.
  EXPECT_EQ(set.texture, nullptr);
}

// A size, scale or rotation that is no finite number is refused on the alert channel
// naming the record and the field, and the set keeps what it had.
TEST_F(DecalTest, ValuesThatAreNoFiniteNumberAreRefusedAndSaid) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  struct Case {
    uint32_t field;
    float value;
  } cases[] = {{DecalTypeField::kWidth, nan},
               {DecalTypeField::kMinSize, inf},
               {DecalTypeField::kMaxSize, -inf},
               {DecalTypeField::kRotation, nan},
               {DecalTypeField::kRotation, -inf}};
  for (const Case& c : cases) {
    testing::internal::CaptureStdout();
    Record("DecalType", {FieldRecord(c.field, FloatWord(c.value))});
    const std::string printed = testing::internal::GetCapturedStdout();
    char expected[40];
    // The field id is printed as eight hex digits, so the text takes 27 characters and its
    // terminator, well inside the 40.
    std::snprintf(expected, sizeof expected, "DecalType: field 0x%08X", c.field);
    EXPECT_NE(printed.find(expected), std::string::npos) << printed;
    CDecalManagerPrivate* manager = CDecalManager::GetSingleton();
    ASSERT_GE(manager->GetSetCount(), 1);
    // A record adds a set even when its value is refused, so the set of this case is the last one.
    const DecalSet& set = manager->GetSet(manager->GetSetCount() - 1);
    for (float value : {set.widthScale, set.heightScale, set.minSize, set.maxSize, set.rotationRange})
      EXPECT_TRUE(std::isfinite(value)) << expected;
  }
}

TEST_F(DecalTest, The401stDecalReusesTheOldestOfTheFullestSet) {
  CDecalManagerPrivate* manager = CDecalManager::GetSingleton();
  DecalSet* a = manager->CreateDecalSet();
  DecalSet* b = manager->CreateDecalSet();
  a->identifier = 1;
  b->identifier = 2;
  // Even numbers go to set 1 and odd ones to set 2, which uses up the pool of 400 with 200 in
  // each.
  for (int i = 0; i < 400; ++i) CDecalManager::AddDecal(i % 2 == 0 ? 1 : 2, CVector3{float(i), 0, 0}, CVector3{0, 0, 1}, false);
  EXPECT_EQ(a->count, 200);
  EXPECT_EQ(b->count, 200);
  // New decals join at the end of a set's list, so the first is the oldest.
  const Decal_t* oldestOfA = a->first;
  // With the pool used up a decal must be taken over. Both sets hold 200, and the tie goes to the
  // one created first, so a drops to 199, b rises to 201 and the total stays at 400.
  CDecalManager::AddDecal(2, CVector3{0, 0, 0}, CVector3{0, 0, 1}, false);
  EXPECT_EQ(a->count, 199);  // the first set in record order gives its oldest up
  EXPECT_EQ(b->count, 201);
  // The decal object itself changes lists; it is the same address that a held before.
  EXPECT_EQ(b->last, oldestOfA);
  EXPECT_EQ(manager->GetTotal(), 400);
  // An unknown identifier must be turned away before a decal is taken over, or the sets would lose
  // one for nothing.
  CDecalManager::AddDecal(99, CVector3{0, 0, 0}, CVector3{0, 0, 1}, false);  // no such set
  EXPECT_EQ(manager->GetTotal(), 400);
  CDecalManager::Reset();
  // Reset empties the sets but leaves the sets themselves in place, so identifier 1 can still be
  // used below.
  EXPECT_EQ(a->count, 0);
  EXPECT_EQ(CDecalManagerPrivate::GetPoolCounter(), 0);
  CDecalManager::AddDecal(1, CVector3{0, 0, 0}, CVector3{0, 0, 1}, false);
  EXPECT_EQ(a->first, CDecalManagerPrivate::GetPool());  // the pool starts again
}

TEST_F(DecalTest, PlacementTakesAnAtlasCellAndLiftsAlongTheNormal) {
  CDecalManagerPrivate* manager = CDecalManager::GetSingleton();
  DecalSet* set = manager->CreateDecalSet();
  set->identifier = 5;
  // With 4 columns and the default single row, a cell is 0.25 wide and covers the full height, so
  // v runs from 0 to 1.
  set->columns = 4.0f;
  for (int i = 0; i < 20; ++i) {
    CDecalManager::AddDecal(5, CVector3{1, 2, 3}, CVector3{0, 0, 1}, i % 2 == 1);
    const Decal_t& d = *set->last;
    // A cell begins on a multiple of 0.25, so umin × 4 must be a whole number. The column is
    // picked at random, which is why the test tries 20 decals and checks the range from 0 to 0.75
    // instead of one value.
    const float column = d.umin * 4.0f;
    EXPECT_EQ(column, std::floor(column));
    EXPECT_GE(d.umin, 0.0f);
    EXPECT_LE(d.umin, 0.75f);
    EXPECT_FLOAT_EQ(d.umax - d.umin, 0.25f);
    EXPECT_EQ(d.vmin, 0.0f);
    EXPECT_EQ(d.vmax, 1.0f);
    // The lift keeps the decal off the surface it lies on. The last argument of AddDecal turns it
    // round: 3 + 0.017 = 3.017 without it, 3 - 0.017 = 2.983 with it.
    const float lift = i % 2 == 1 ? -0.017f : 0.017f;
    for (const CVector3& corner : d.corners) EXPECT_NEAR(corner.z, 3.0f + lift, 1e-6);
  }
}

// A bullet contact on level geometry names the struck triangle, whose material names
// the decal set; a contact with no surface takes set 0, a collision without contacts
// none.
TEST_F(DecalTest, BulletDecalTakesTheSetOfTheStruckMaterial) {
  CDBMaterial materials[2] = {};
  // Material 0 stays zeroed and material 1 names the set 0x55, so a hit that is resolved wrongly
  // lands in the other set.
  materials[1].decalCrc = 0x55;
  CSurfaceType::InitClass(materials, 2);
  auto* triangle = static_cast<uint8_t*>(VOP_alloc("struck triangle", 8, 0));
  std::memset(triangle, 0, 8);
  // The big-endian halfword at offset 6 of the triangle is its material number, here 1.
  kestrel::StoreBE16(triangle + 6, 1);
  CDecalManagerPrivate* manager = CDecalManager::GetSingleton();
  DecalSet* plain = manager->CreateDecalSet();  // identifier 0
  DecalSet* wood = manager->CreateDecalSet();
  wood->identifier = 0x55;
  const struct {
    uintptr_t surfaceKey;
    // The counts run on from case to case, since the sets are not emptied in between.
    int plainCount, woodCount;
  } cases[] = {
      {reinterpret_cast<uintptr_t>(triangle), 0, 1},
      {3, 1, 1},  // a shape key, not a triangle: no surface
      {0, 2, 1},
  };
  for (const auto& c : cases) {
    CCollision collision;
    SClsnContact contact;
    contact.normal = CVector3{0, 0, 1};
    contact.point = CVector3{4, 5, 6};
    // The key is either the address of the struck triangle or a small number that names no
    // triangle, and the lookup has to tell them apart before it reads memory through it.
    contact.surfaceKey = c.surfaceKey;
    ASSERT_TRUE(collision.AddContact(contact));
    CDecalManager::AddBulletDecal(collision, false);
    EXPECT_EQ(plain->count, c.plainCount) << c.surfaceKey;
    EXPECT_EQ(wood->count, c.woodCount) << c.surfaceKey;
  }
  // The contact's z of 6 plus the lift of 0.017.
  EXPECT_NEAR(wood->last->corners[0].z, 6.017f, 1e-5);
  // Without a contact there is no point to place a decal at, so the total stays at the 1 + 2
  // already added.
  CDecalManager::AddBulletDecal(CCollision{}, false);
  EXPECT_EQ(manager->GetTotal(), 3);
  // Empties the surface table before the local materials array goes out of scope.
  CSurfaceType::InitClass(nullptr, 0);
  VOP_free(triangle);
}

class StripTest : public testing::Test {
 protected:
  void SetUp() override {
    VOP_startmemory();
    CStripManager::InitClass();
    CStripManager::Init(300);
    manager = CStripManager::GetSingleton();
  }
  void TearDown() override {
    // Freed strip sets wait in this queue, so it is emptied before the manager they belong to
    // shuts down.
    CDestructorQueue::Reset();
    CStripManager::Shutdown();
    CScene::g_scene.Reset();
  }
  // Sets the fields directly, without a record, so the lifetime given here is already in ticks.
  StripType* Type(uint32_t identifier, int maxStrips, float lifetime) {
    StripType* type = manager->AddType();
    type->identifier = identifier;
    type->maxStrips = maxStrips;
    type->lifetime = lifetime;
    return type;
  }
  CStripManager* manager = nullptr;
};

TEST_F(StripTest, RecordsGiveTypesWithLifetimeInTicks) {
  testing::internal::CaptureStdout();
  // The fields are the identifier, a lifetime of 2 seconds and a width of 0.25; no limit is given,
  // so maxStrips shows its default of 64.
  Record("StripType", {FieldRecord(0xE9915EB8, 77), FieldRecord(0x3DE73088, FloatWord(2.0f)),
                       FieldRecord(0x8C1A452F, FloatWord(0.25f))});
  EXPECT_NE(testing::internal::GetCapturedStdout().find("WARNING: Cannot find strip texture!"), std::string::npos);
  ASSERT_EQ(manager->GetTypeCount(), 1);
  const StripType& type = manager->GetType(0);
  EXPECT_EQ(type.identifier, 77u);
  EXPECT_EQ(type.maxStrips, 64);
  EXPECT_FLOAT_EQ(type.lifetime, 2.0f * CScreen::m_sTickPerSecond);
  CStripSet* set = manager->AllocateStripSet(77);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->GetStripWidth(), 0.25f);
  // An identifier without a type gives null, so callers have to check the result.
  EXPECT_EQ(manager->AllocateStripSet(78), nullptr);
  manager->FreeStripSet(set);
}

TEST_F(StripTest, TheWritersRecordsReadBackAndItRefusesWhatDrawsNoRibbon) {
  kestrel::tools::LevelStreamResource written;
  std::vector<std::string> assets;
  std::string error;
  ASSERT_TRUE(kestrel::tools::MakeStripTypeResource(
      "Tread", {"texture=Tread_Texture", "width=0.5", "height=0.1", "max=32", "lifetime=20"}, written, assets, error))
      << error;
  EXPECT_EQ(written.type, kestrel::tools::LevelStreamId("StripType"));
  EXPECT_EQ(assets, std::vector<std::string>{"Tread_Texture"});
  std::vector<FieldRecord> fields;
  // Turns the writer's fields into the records that the handler reads. FieldRecord holds exactly
  // one word, so a field of another size must stop the test here.
  for (const kestrel::tools::LevelStreamField& field : written.fields) {
    ASSERT_EQ(field.data.size(), 4u);
    fields.emplace_back(field.id, kestrel::LoadBE32(field.data.data()));
  }
  testing::internal::CaptureStdout();
  Record("StripType", fields);
  const std::string said = testing::internal::GetCapturedStdout();
  // Just the unknown-field warning is looked for, because Tread_Texture is not loaded in this
  // fixture.
  EXPECT_EQ(said.find("Unknown field"), std::string::npos) << said;
  ASSERT_EQ(manager->GetTypeCount(), 1);
  const StripType& type = manager->GetType(0);
  // The identifier comes from the resource's own name, which the pairs do not mention.
  EXPECT_EQ(type.identifier, kestrel::tools::LevelStreamId("Tread"));
  EXPECT_EQ(type.width, 0.5f);
  EXPECT_EQ(type.height, 0.1f);
  EXPECT_EQ(type.maxStrips, 32);
  EXPECT_FLOAT_EQ(type.lifetime, 20.0f * CScreen::m_sTickPerSecond);

  // The refusals cover values that give no ribbon, such as width 0 or a maximum of 0, a maximum of
  // 65536 that is one more than 16 bits can hold, unknown or repeated keys, and missing ones. The
  // error has to quote the pair at fault so that the user can find it.
  const struct {
    std::vector<std::string> pairs;
    const char* said;  // what the error names
  } kRefused[] = {
      {{"texture=T", "width=0"}, "width=0"},         {{"texture=T", "width=-1"}, "width=-1"},
      {{"texture=T", "width=1", "lifetime=-1"}, "lifetime=-1"},
      {{"texture=T", "width=1", "max=0"}, "max=0"}, {{"texture=T", "width=1", "max=65536"}, "max=65536"},
      {{"texture=T", "width=nan"}, "width=nan"},     {{"texture=T", "colour=1"}, "colour=1"},
      {{"texture="}, "texture="},                    {{"width=1"}, "needs texture= and width="},
      {{"texture=T"}, "needs texture= and width="},
      {{"texture=T", "width=1", "width=2"}, "strip Tread gives width= twice"},
  };
  for (const auto& c : kRefused) {
    // Cleared so that the message of the previous case cannot satisfy the search.
    error.clear();
    EXPECT_FALSE(kestrel::tools::MakeStripTypeResource("Tread", c.pairs, written, assets, error)) << c.said;
    EXPECT_NE(error.find(c.said), std::string::npos) << error;
  }
}

TEST_F(StripTest, SetLimitPoolAndCutsDecideWhichStripsJoin) {
  Type(1, 64, 0.0f);
  CStripSet* set = manager->AllocateStripSet(1);
  // One more than the type's limit of 64, while the pool of 300 still has plenty free: here the
  // set's limit decides, not the pool.
  for (int i = 0; i < 65; ++i) set->AddStrip(CVector3{float(i), 0, 0}, CVector3{float(i), 1, 0}, CVector3{}, false);
  EXPECT_EQ(set->GetCount(), 64);
  // The 65th reused the oldest: the tail moved forward.
  EXPECT_EQ(manager->GetStrip(set->GetStripIndex(0)).first.x, 1.0f);
  // Index 0 is the oldest strip and 63 the newest, so the set now holds x from 1 to 64.
  EXPECT_EQ(manager->GetStrip(set->GetStripIndex(63)).first.x, 64.0f);
  // The 65th strip reused one that the set already had, so it took nothing more from the pool.
  EXPECT_EQ(manager->GetFreeCount(), 300 - 64);
  set->ClearStrips();
  EXPECT_EQ(manager->GetFreeCount(), 300);
  set->CutStrip();  // nothing to cut
  EXPECT_EQ(set->GetCount(), 0);
  set->MoveLastStrip(CVector3{5, 0, 0}, CVector3{5, 1, 0}, CVector3{}, false);  // the set has none: adds
  EXPECT_EQ(set->GetCount(), 1);
  set->CutStrip();
  set->CutStrip();  // a cut after a cut adds nothing
  // One strip and one cut: a cut takes a place in the set, and in the pool, like a strip.
  EXPECT_EQ(set->GetCount(), 2);
  // Moving the cut would turn it into an ordinary strip and join what it was meant to separate.
  set->MoveLastStrip(CVector3{9, 0, 0}, CVector3{9, 1, 0}, CVector3{}, false);  // a cut stays
  EXPECT_TRUE(manager->GetStrip(set->GetStripIndex(1)).cut);
  manager->FreeStripSet(set);
  // FreeStripSet puts the set in the destructor queue; its strips are back in the pool once the
  // queue has run.
  CDestructorQueue::Execute();
  EXPECT_EQ(manager->GetFreeCount(), 300);
}

TEST_F(StripTest, ExhaustedPoolRecyclesTheSetsOwnOldestAndStripsExpire) {
  // Replaces the fixture's pool of 300 with one of 3, so that the pool runs out long before the
  // type's limit of 64.
  CStripManager::Init(3);
  Type(1, 64, 10.0f);
  CStripSet* a = manager->AllocateStripSet(1);
  CStripSet* b = manager->AllocateStripSet(1);
  for (int i = 0; i < 3; ++i) a->AddStrip(CVector3{float(i), 0, 0}, CVector3{}, CVector3{}, false);
  // Set b may not take a strip from a, so the request is dropped and b stays empty.
  b->AddStrip(CVector3{}, CVector3{}, CVector3{}, false);  // nothing free and nothing of its own
  EXPECT_EQ(b->GetCount(), 0);
  // Set a gives up its own oldest strip, so the count stays at 3 and the new strip stands at index
  // 2.
  a->AddStrip(CVector3{7, 0, 0}, CVector3{}, CVector3{}, false);
  EXPECT_EQ(a->GetCount(), 3);
  EXPECT_EQ(manager->GetStrip(a->GetStripIndex(2)).first.x, 7.0f);
  a->BeginUpdate(5.0f);
  EXPECT_EQ(a->GetCount(), 3);
  // The lifetime is 10 ticks: the first 5 leave 5, the second leave 0, and a strip expires on
  // reaching 0, not just below it.
  a->BeginUpdate(5.0f);  // life reaches 0
  EXPECT_EQ(a->GetCount(), 0);
  EXPECT_EQ(manager->GetFreeCount(), 3);
  manager->FreeStripSet(a);
  manager->FreeStripSet(b);
}

// The three definition handlers' fixed answers: no bulk data of their own, no memory,
// and the alignment each asks for.
TEST(DefinitionHandlers, AnswerAsDefinitionRecords) {
  VOP_startmemory();
  CDecalManager::InitClass();
  CStripManager::InitClass();
  CProjector::InitClass();
  const struct {
    const char* type;
    int alignment;
  } cases[] = {{"DecalType", 0}, {"StripType", 0}, {"ProjectorType", 4}};
  for (const auto& c : cases) {
    const RM::Id id(c.type);
    // InitClass is enough to register a handler; none of the managers has had Init called here.
    RM::HandlerList::Entry* entry = RM::g_Handlers.Find(id);
    ASSERT_NE(entry, nullptr) << c.type;
    EXPECT_FALSE(entry->handler->DoesAllocate()) << c.type;
    EXPECT_EQ(entry->handler->GetAlignment(), c.alignment) << c.type;
    EXPECT_EQ(entry->handler->Allocate(id, 0, 64), nullptr) << c.type;
  }
  for (const char* type : {"DecalType", "StripType"}) {
    const RM::Id id(type);
    const uint8_t bytes[4] = {};
    RM::ProcessParams params{};
    params.data = bytes;
    // Size and delivered agree, so the data is complete, and the handler still declines it because
    // definitions come in as fields.
    params.size = params.delivered = 4;
    EXPECT_FALSE(RM::g_Handlers.Find(id)->handler->ProcessData(id, 0, params)) << type;
  }
  CDecalManager::Shutdown();
  CStripManager::Shutdown();
}

// Decal and strip records as the level load reads them: a texture asset resource of
// the stream, then the records naming it.
class DefinitionStreamTest : public testing::Test {
 protected:
  void SetUp() override {
    VOP_startmemory();
    // The texture of the stream becomes a named asset through the default type, so the registry
    // and the asset table must exist before a stream is loaded.
    System::Registry::Manager::InitClass();
    ASSERT_TRUE(System::AssetTable::InitClass());
    ASSERT_TRUE(Loading::ResourceManager::DefaultType::InitClass());
    CDecalManager::InitClass();
    CStripManager::InitClass();
    CDecalManager::Init();
  }
  void TearDown() override {
    // The tick rate is shared by the whole program, so a changed value would reach later tests.
    CScreen::m_sTickPerSecond = savedTicks;
    CDecalManager::Shutdown();
    CStripManager::Shutdown();
    System::AssetTable::Shutdown();
    CScene::g_scene.Reset();
  }
  // Puts the texture resource in front of the given records, since they look it up by name while
  // they are read.
  std::vector<uint8_t> Stream(const std::string& records) {
    const std::vector<uint8_t> shape = kestrel::tools::WriteShapeFile({CheckerShape()});
    std::string hex;
    for (uint8_t b : shape) {
      // Two hex digits and the terminator.
      char two[3];
      std::snprintf(two, sizeof(two), "%02x", b);
      hex += two;
    }
    std::string error;
    const std::vector<uint8_t> bytes = kestrel::tools::BuildLevelStreamFromText(
        "resource bullet_hole FileTypeTexture\nfield data 9 x:" + hex + "\n" + records, &error);
    // An EXPECT, because this function returns a value and the ASSERT macros need one that returns
    // void.
    EXPECT_TRUE(error.empty()) << error;
    return bytes;
  }
  static kestrel::tools::ShapeEntry CheckerShape() {
    kestrel::tools::ShapeEntry shape;
    shape.name = "chk1";
    shape.type = 17;
    shape.width = shape.height = 8;
    shape.tiled = true;
    // One byte a texel in this format, so 8 × 8 = 64.
    shape.pixels.assign(64, 0x80);
    return shape;
  }
  // Initialised when the fixture is built, before the test body can change the rate.
  const float savedTicks = CScreen::m_sTickPerSecond;
};

TEST_F(DefinitionStreamTest, DecalRecordWithNameAndTextureTakesTheDefaults) {
  // The resource is called wall, but the set's identifier comes from the field and is that of
  // plaster.
  ASSERT_TRUE(render_test::LoadLevelStream(Stream("resource wall DecalType\nfield @0xE9915EB8 1 crc:plaster\n"
                                                  "field decal 1 crc:bullet_hole\n")));
  CDecalManagerPrivate* manager = CDecalManager::GetSingleton();
  ASSERT_EQ(manager->GetSetCount(), 1);
  const DecalSet& set = manager->GetSet(0);
  EXPECT_EQ(set.identifier, kestrel::tools::LevelStreamId("plaster"));
  EXPECT_NE(set.asset, nullptr);
  ASSERT_NE(set.texture, nullptr);
  // Compares addresses: the texture must show the very shape that lies inside the asset, not a
  // copy of it.
  EXPECT_EQ(set.texture->GetShape(), TextureAssetShape(set.asset, set.assetSize, "test"));
  const float ones[] = {set.widthScale, set.heightScale, set.minSize, set.maxSize, set.columns, set.rows};
  for (float value : ones) EXPECT_EQ(value, 1.0f);
  EXPECT_EQ(set.rotationRange, 0.0f);
}

TEST_F(DefinitionStreamTest, StripLifetimeIsHeldInTicksOfTheVideoMode) {
  // The record says 2 seconds: 2 × 59.94 = 119.88 ticks and 2 × 50 = 100 ticks.
  const struct {
    float ticksPerSecond;
    float expected;
  } cases[] = {{59.94f, 119.88f}, {50.0f, 100.0f}};
  for (const auto& c : cases) {
    // Set before the load, because the handler converts seconds to ticks while it reads the
    // record.
    CScreen::m_sTickPerSecond = c.ticksPerSecond;
    // Drops the types of the previous pass, or the count below would be 4. The handler stays
    // registered, as the load after it shows.
    CStripManager::Shutdown();
    testing::internal::CaptureStdout();
    ASSERT_TRUE(render_test::LoadLevelStream(
        Stream("resource tracks StripType\nfield @0xE9915EB8 1 crc:tread\nfield lifetime 1 f:2.0\n"
               "field strip 1 crc:bullet_hole\nresource bare StripType\nfield @0xE9915EB8 1 crc:bare\n"
               "field colour 1 i:5\n")));
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("WARNING: Cannot find strip texture!"), std::string::npos);
    // This handler prints the field id as a signed decimal number, unlike the decal handler with
    // its hex digits.
    EXPECT_NE(printed.find("WARNING: Unknown field in Strip field id is " +
                           std::to_string(int32_t(kestrel::tools::LevelStreamId("colour")))),
              std::string::npos);
    CStripManager* manager = CStripManager::GetSingleton();
    ASSERT_EQ(manager->GetTypeCount(), 2);
    EXPECT_FLOAT_EQ(manager->GetType(0).lifetime, c.expected) << c.ticksPerSecond;
    EXPECT_NE(manager->GetType(0).texture, nullptr);
    // A record without a texture still gives its definition.
    EXPECT_EQ(manager->GetType(1).identifier, kestrel::tools::LevelStreamId("bare"));
    EXPECT_EQ(manager->GetType(1).texture, nullptr);
    // The next pass loads bullet_hole again, so it starts with a fresh asset table.
    System::AssetTable::Shutdown();
    ASSERT_TRUE(System::AssetTable::InitClass());
  }
}

TEST(StripPool, AboveSixteenBitIndicesIsClampedAndALevelStartGivesTheLevelsPool) {
  VOP_startmemory();
  // 70000 is more than the 65536 strips that a 16-bit index can tell apart.
  CStripManager::Init(70000);
  EXPECT_EQ(CStripManager::GetSingleton()->GetPoolSize(), CStripManager::kMaxPoolSize);
  // The next level's start replaces the pool rather than adding to it.
  CStripManager::LevelStart();
  EXPECT_EQ(CStripManager::GetSingleton()->GetPoolSize(), CStripManager::kLevelPoolSize);
  CStripManager::Shutdown();
  // The singleton can still be asked after Shutdown and reports an empty pool.
  EXPECT_EQ(CStripManager::GetSingleton()->GetPoolSize(), 0);
}

// The frames: a camera on +z looking along -z at the x-y plane, as gfxview's.
class SurfaceFrameTest : public testing::Test {
 protected:
  void SetUp() override {
    current.Start();
    camera.SetNearPlane(0.1f);
    camera.SetFarPlane(100.0f);
    camera.CalculateAndSetPerspective(0.6108652f);
    // The three axes are right, forward and up, so the camera looks along -z with y upwards.
    camera.SetBasis(CVector3{1, 0, 0}, CVector3{0, 0, -1}, CVector3{0, 1, 0});
    camera.SetPosition(CVector3{0, 0, 6});
    context = current.Screen().NewDrawContext(camera, viewport);
    // A failed ASSERT in SetUp skips the test body, but TearDown still runs, which is why it
    // checks the context for null.
    ASSERT_NE(context, nullptr);
    texture = NewTextureFromAsset(asset.Data(), asset.Size(), "checker");
    ASSERT_NE(texture, nullptr);
  }
  void TearDown() override {
    // The texture goes while its asset and the screen are still there.
    delete texture;
    if (context != nullptr) current.Screen().DeleteDrawContext(context);
    CScene::g_scene.Reset();
    current.Stop();
  }
  void DrawFrame(const std::function<void(CDrawContext&)>& file) {
    // Brings the camera up to date after the moves in SetUp, before the context draws with it.
    camera.PostUpdate(0.0f);
    context->BeginDraw(true);
    context->InitCommands(CDrawContext::COMMANDS_ALL_BINS);
    // The callback files commands rather than drawing at once, so it has to stand between
    // InitCommands, which prepares the bins, and ExecCommands, which draws them.
    file(*context);
    context->ExecCommands(CDrawContext::COMMANDS_ALL_BINS);
    context->EndDraw();
  }

  testsupport::CurrentScreen current;
  CCamera camera;
  CViewport viewport{0.0f, 0.0f, 640.0f, 448.0f, 0};
  CDrawContext* context = nullptr;
  CheckerAsset asset;
  ZQGL::TAR* texture = nullptr;
};

TEST_F(SurfaceFrameTest, DecalsDrawTheirAtlasCellsOnTheSurface) {
  CDecalManager::InitClass();
  CDecalManagerPrivate* manager = CDecalManager::GetSingleton();
  DecalSet* set = manager->CreateDecalSet();
  set->identifier = 3;
  set->texture = texture;
  // Equal bounds leave one possible size, so chance has no say in it.
  set->minSize = set->maxSize = 0.4f;
  set->columns = 2.0f;  // half the checker a decal
  // The picture is compared exactly, so the random cells must be the same in each run.
  MathFunSRandom(7);    // the cells the decals take
  const CVector3 points[] = {{-1.5f, 0.5f, 0}, {-0.3f, -0.2f, 0}, {0.9f, 0.6f, 0}, {1.8f, -0.9f, 0}};
  for (const CVector3& point : points) CDecalManager::AddDecal(3, point, CVector3{0, 0, 1}, false);
  DrawFrame([&](CDrawContext& c) { manager->Draw(c); });
  current.ExpectPicture(current.ShownFrame(), KESTREL_SOURCE_DIR "/tests/render/images/decals.png");
  // Cleared before Shutdown, so that the set no longer refers to a texture that TearDown deletes.
  set->texture = nullptr;  // the fixture's
  CDecalManager::Shutdown();
}

TEST_F(SurfaceFrameTest, StripsDrawRibbonsThatFadeAndBreakAtCuts) {
  CStripManager::InitClass();
  CStripManager::Init(64);
  CStripManager* manager = CStripManager::GetSingleton();
  StripType* type = manager->AddType();
  type->identifier = 9;
  type->lifetime = 60.0f;
  type->texture = texture;
  CStripSet* set = manager->AllocateStripSet(9);
  ASSERT_NE(set, nullptr);
  for (int i = 0; i < 12; ++i) {
    // Breaks the row into two ribbons of six strips. With the cut the set holds 13 entries, well
    // within the pool of 64.
    if (i == 6) set->CutStrip();
    // Runs from -2.2 to -2.2 + 0.4 × 11 = 2.2, so the row is centred in the view.
    const float x = -2.2f + 0.4f * float(i);
    const float y = 0.6f * std::sin(0.7f * float(i));
    set->AddStrip(CVector3{x, y - 0.3f, 0}, CVector3{x, y + 0.3f, 0}, CVector3{}, false);
    // Ageing inside the loop gives the strips different ages. The first is aged 12 times, 48 of
    // its 60 ticks, and has 12 left; the last has 56. None expires before the frame is drawn.
    set->BeginUpdate(4.0f);  // older strips have less life left: the ribbon fades to its tail
  }
  DrawFrame([&](CDrawContext& c) { set->Draw(c); });
  current.ExpectPicture(current.ShownFrame(), KESTREL_SOURCE_DIR "/tests/render/images/strips.png");
  manager->FreeStripSet(set);
  CDestructorQueue::Reset();
  // As with the decal set, the texture belongs to the fixture and is detached before the manager
  // shuts down.
  type->texture = nullptr;
  CStripManager::Shutdown();
}

}  // namespace
