// Particle definitions: the setters' clamps whatever the order of the fields, and the
// "ProcParticleType" and "MeshParticleType" records read from a level stream (bad
// records refused or bounded with a message, lookup by signed id).

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/AssetTable.h"
#include "core/BigEndian.h"
#include "core/Registry.h"
#include "core/ResourceManager.h"
#include "core/ResourceStreamSource.h"
#include "core/ResourceTypeHandlers.h"
#include "core/VOP.h"
#include "effects/CMeshParticleDef.h"
#include "effects/CPSManager.h"
#include "effects/CProcParticleDef.h"
#include "effects/ParticleTypeFields.h"
#include "effects/ParticleTypeHandlers.h"
#include "gfxlib/Shape.h"
#include "tools/writers/LevelStreamWriter.h"
#include "tools/writers/ShapeWriter.h"

namespace {

namespace RM = Vantor::ResourceManager;
using kestrel::tools::LevelStreamBulk;
using kestrel::tools::LevelStreamFloats;
using kestrel::tools::LevelStreamId;
using kestrel::tools::LevelStreamResource;
using kestrel::tools::LevelStreamWords;
using kestrel::tools::kLevelStreamIdKind;
using kestrel::tools::kLevelStreamNumberKind;

// Each row changes a brand-new definition through one or two setters and reads a single value
// back, so a row shows what a setter does to its own argument and to the neighbours it is tied to.
// In tied pairs the last call wins: fade-in 0.8 after fade-out 0.5 pushes the fade-out up to 0.8,
// while fade-out 0.2 after fade-in 0.5 pulls the fade-in down to 0.2.
TEST(ParticleDefinition, SettersClampTheirGroups) {
  const struct {
    const char* what;
    // A plain function pointer, so a row's lambda must capture nothing; everything it needs has to
    // be written as a literal inside it.
    void (*set)(CProcParticleDef&);
    // Integers, booleans and reals all come back as float so that one comparison serves the whole
    // table; the integers used here are small enough to be exact.
    float (*get)(const CProcParticleDef&);
    // Usually the clamped value itself. The "render type 5" row packs two results into one number:
    // type 1 times 10 plus bin order 1 gives 11. The "frame count follows" row checks a product
    // made after clamping: 255 x 2 = 510, not 300 x 2.
    float expected;
  } cases[] = {
      {"animation type -7", [](CProcParticleDef& d) { d.SetIndexUVType(-7); },
       [](const CProcParticleDef& d) { return float(d.GetIndexUVType()); }, -2},
      {"animation type 12", [](CProcParticleDef& d) { d.SetIndexUVType(12); },
       [](const CProcParticleDef& d) { return float(d.GetIndexUVType()); }, 2},
      {"frames across 0", [](CProcParticleDef& d) { d.SetHorizCount(0); },
       [](const CProcParticleDef& d) { return float(d.GetHorizCount()); }, 1},
      {"frames across 300", [](CProcParticleDef& d) { d.SetHorizCount(300); },
       [](const CProcParticleDef& d) { return float(d.GetHorizCount()); }, 255},
      {"frame count follows", [](CProcParticleDef& d) { d.SetHorizCount(300); d.SetVertCount(2); },
       [](const CProcParticleDef& d) { return d.GetFrameCount(); }, 510},
      {"render type 5", [](CProcParticleDef& d) { d.SetRenderType(5); },
       [](const CProcParticleDef& d) { return float(d.GetRenderType() * 10 + d.GetBinOrder()); }, 11},
      {"render type -1", [](CProcParticleDef& d) { d.SetRenderType(-1); },
       [](const CProcParticleDef& d) { return float(d.GetRenderType()); }, 9},
      {"render type 10", [](CProcParticleDef& d) { d.SetRenderType(10); },
       [](const CProcParticleDef& d) { return float(d.GetRenderType()); }, 0},
      {"bin order 3", [](CProcParticleDef& d) { d.SetBinOrder(3); },
       [](const CProcParticleDef& d) { return float(d.GetBinOrder()); }, 0},
      {"fade-in 0.8 after fade-out 0.5", [](CProcParticleDef& d) { d.SetFadeOutStart(0.5f); d.SetFadeInStop(0.8f); },
       [](const CProcParticleDef& d) { return d.GetFadeOutStart(); }, 0.8f},
      {"fade-out 0.2 after fade-in 0.5", [](CProcParticleDef& d) { d.SetFadeInStop(0.5f); d.SetFadeOutStart(0.2f); },
       [](const CProcParticleDef& d) { return d.FadeInStop(); }, 0.2f},
      {"axis type 2 of zero", [](CProcParticleDef& d) { d.SetAxisType(2, CVector3(0, 0, 0)); },
       [](const CProcParticleDef& d) { return d.GetAxis().z; }, 1},
      {"axis type 7", [](CProcParticleDef& d) { d.SetAxisType(7, CVector3(1, 0, 0)); },
       [](const CProcParticleDef& d) { return float(d.GetAxisType()); }, 2},
      {"alpha maximum before minimum", [](CProcParticleDef& d) { d.SetAlpha(0, 40, 0); d.SetAlpha(90, 40, 0); },
       [](const CProcParticleDef& d) { return float(d.GetStartAlphaMax()); }, 90},
      {"colour maximum below minimum", [](CProcParticleDef& d) { d.SetColorStart({200, 10, 10}); d.SetColorStartMax({100, 50, 50}); },
       [](const CProcParticleDef& d) { return float(d.GetColorStart().r); }, 100},
      {"lifetime 0", [](CProcParticleDef& d) { d.SetPartLifetime(0, 1); },
       [](const CProcParticleDef& d) { return d.GetPartLifetime(); }, 0.0001f},
      {"lifetime fraction 2", [](CProcParticleDef& d) { d.SetPartLifetime(18, 2); },
       [](const CProcParticleDef& d) { return d.GetPartLifetimeMinFraction(); }, 1},
      {"emission delay 0", [](CProcParticleDef& d) { d.SetEmitDelay(0); },
       [](const CProcParticleDef& d) { return float(d.GetEmitDelay()); }, 1},
      {"emission rate -3", [](CProcParticleDef& d) { d.SetEmitRate(-3); },
       [](const CProcParticleDef& d) { return float(d.GetEmitRate()); }, 1},
      {"animation rate 5000", [](CProcParticleDef& d) { d.SetUVAnimRate(5000); },
       [](const CProcParticleDef& d) { return d.GetUVAnimRate(); }, 3000},
      {"near full not past near zero", [](CProcParticleDef& d) { d.SetClipFade(0, 0, 0, 0); },
       [](const CProcParticleDef& d) { return d.GetNearFull(); }, 0.0000001f},
      {"far zero not past far full", [](CProcParticleDef& d) { d.SetClipFade(0, 0, 5, 10); },
       [](const CProcParticleDef& d) { return d.FarClip(); }, 10 * 1.00000095f},
      {"noise period 0", [](CProcParticleDef& d) { d.SetNoise(1, 0, 0); },
       [](const CProcParticleDef& d) { return d.GetNoisePeriod(); }, 0.01f},
      {"state based sets world acceleration", [](CProcParticleDef& d) { d.SetStateBased(true); d.SetWorldAccel(false); },
       [](const CProcParticleDef& d) { return float(d.GetWorldAccel()); }, 1},
      {"end scale Y 0 is X", [](CProcParticleDef& d) { d.SetEndScaleX(3); },
       [](const CProcParticleDef& d) { return d.GetEffectiveEndScaleY(); }, 3},
  };
  for (const auto& c : cases) {
    // Made anew for each row, because the setters adjust neighbouring fields and a shared
    // definition would let one row's clamps leak into the next.
    CProcParticleDef def;
    c.set(def);
    // Compares within a few units in the last place, which the computed limits such as 10 x
    // 1.00000095 need.
    EXPECT_FLOAT_EQ(c.get(def), c.expected) << c.what;
  }
}

// One definition serves all the groups, since each block reads back only the fields its own setter
// has just written.
TEST(ParticleDefinition, MeshSettersClampTheirGroups) {
  CMeshParticleDef def;
  // The damping of 4 is cut to 1 without touching the acceleration passed in the same call.
  def.SetAccel(CVector3(1, 2, 3), 4);
  EXPECT_EQ(def.GetAccel().y, 2);
  EXPECT_EQ(def.GetDamping(), 1);
  // The negative third argument is the y extent, so it is y that is raised to 0, while 2 arrives
  // in z unchanged.
  def.SetStartBox(1, 2, -3);  // x, z, y
  EXPECT_EQ(def.GetStartBox().z, 2);
  EXPECT_EQ(def.GetStartBox().y, 0);
  // The variance is bounded by the life after that has been raised, so 5 ends at 0.001, not at 5
  // and not at the 0 that was passed in.
  def.SetParticleLife(0, 5);
  EXPECT_FLOAT_EQ(def.GetParticleLife(), 0.001f);
  EXPECT_FLOAT_EQ(def.GetParticleLifeVariance(), 0.001f);
  def.SetEmission(0, 0.5f);
  EXPECT_FLOAT_EQ(def.GetEmissionInterval(), 0.001f);
  // The components are taken as wider integers and clamped before they become bytes; plain
  // truncation would turn 300 into 44 and -5 into 251.
  def.SetStartColor({300, -5, 10, 20});
  EXPECT_EQ(def.GetStartColor().r, 255);
  EXPECT_EQ(def.GetStartColor().g, 0);
}

// Records read from a level stream, after the image assets they name.
class ParticleRecords : public testing::Test {
 protected:
  // A failed assertion here makes the framework skip the test body, so no test runs against a
  // half-started asset table or default handler. The particle manager comes last, after the table
  // and the handler through which the image assets are loaded.
  void SetUp() override {
    VOP_startmemory();
    System::Registry::Manager::InitClass();
    ASSERT_TRUE(System::AssetTable::InitClass());
    ASSERT_TRUE(Loading::ResourceManager::DefaultType::InitClass());
    CPSManager::InitClass(nullptr);
  }
  // Runs in the opposite order to the start: the particle manager goes while the texture handler
  // and the asset table are still up.
  void TearDown() override {
    CPSManager::Shutdown();
    Loading::ResourceManager::g_DefaultHandler->Shutdown();
    System::AssetTable::Shutdown();
  }
  static LevelStreamResource Image(const char* name) {
    kestrel::tools::ShapeEntry shape;
    shape.name = name;
    shape.type = SHAPE_TYPE_RGBA8;
    shape.width = shape.height = 4;
    shape.tiled = true;
    // 4 x 4 texels of 4 bytes make 64 bytes, exactly one tile. With every byte the same, the order
    // of the channel pairs within the tile does not matter.
    shape.pixels.assign(64, 0xFF);
    LevelStreamResource resource;
    // The id is computed from the name in the same way as the texture field of a particle record,
    // so using the same string in both places is what links them.
    resource.id = LevelStreamId(name);
    resource.type = LevelStreamId("TextureAsset");
    // The complete shape file travels as a single bulk field.
    resource.fields.push_back(LevelStreamBulk(kestrel::tools::WriteShapeFile({shape})));
    return resource;
  }
  // A procedural record with a texture (unless null), an emission delay and rate, and
  // the given integer fields.
  static LevelStreamResource Proc(uint32_t id, const char* texture, std::vector<std::pair<uint32_t, int>> ints) {
    using namespace ProcParticleTypeField;
    LevelStreamResource resource;
    resource.id = id;
    resource.type = LevelStreamId("ProcParticleType");
    // Null leaves the field out altogether instead of writing an id of zero, which is how a record
    // without a texture is made.
    if (texture != nullptr)
      resource.fields.push_back(LevelStreamWords(kTexture, kLevelStreamIdKind, {LevelStreamId(texture)}));
    // Fields are written in the order given, so a test can choose which of two dependent values is
    // read first. The cast keeps the bit pattern of a negative value.
    for (const auto& [field, value] : ints)
      resource.fields.push_back(LevelStreamWords(field, kLevelStreamNumberKind, {static_cast<uint32_t>(value)}));
    return resource;
  }
  // Reads the stream as the level load does, then the level start; what was printed.
  static std::string Load(kestrel::tools::LevelStreamDescription& description) {
    // Kept in a local until the stream has been terminated, because the source is handed only a
    // pointer and a size.
    const std::vector<uint8_t> bytes = kestrel::tools::BuildLevelStream(description);
    // Covers both the reading and the level start, so messages from either phase are returned. The
    // framework allows one stdout capture at a time, so a caller must not have its own open when
    // it calls this.
    testing::internal::CaptureStdout();
    RM::MemoryStreamSource source(bytes.data(), static_cast<int32_t>(bytes.size()), "test/level_a.str");
    RM::StreamInstance& stream = RM::ProcessStream(source);
    // The limit of 1000 calls turns a stream that neither completes nor fails into a failed
    // expectation instead of an endless loop.
    for (int calls = 0; calls < 1000 && !RM::IsComplete(stream) && !RM::IsFailed(stream); ++calls)
      RM::ReadStream(stream);
    // An expectation and not an assertion, since a fatal assertion cannot be used in a function
    // that returns a value, and the capture below still has to be closed.
    EXPECT_TRUE(RM::IsComplete(stream)) << RM::GetError(stream);
    RM::Terminate(stream);
    CPSManager::Startup();
    return testing::internal::GetCapturedStdout();
  }
};

// Sends good, incomplete and specially treated records through one stream and then looks each up
// by id. Ids such as 0x90000000 are negative as signed 32-bit numbers while 0x10000000 is
// positive, so the lookups cover both sides of the sign.
TEST_F(ParticleRecords, RecordsBecomeDefinitionsFoundBySignedId) {
  using namespace ProcParticleTypeField;
  kestrel::tools::LevelStreamDescription description;
  const std::vector<std::pair<uint32_t, int>> emits = {{kEmitDelay, 3}, {kEmitRate, 5}};
  // Adds the emission fields behind the record's own, so those are read first and the delay and
  // rate last.
  auto withEmission = [&](std::vector<std::pair<uint32_t, int>> more) {
    more.insert(more.end(), emits.begin(), emits.end());
    return more;
  };
  // The image stands first so that it is loaded before the records that name it. The first record
  // gives the alpha maximum 40 ahead of the minimum 90, the order in which the maximum must be
  // raised afterwards.
  description.resources = {
      Image("Smoke"),
      Proc(0x90000000u, "Smoke", withEmission({{kStartAlphaMax, 40}, {kStartAlphaMin, 90}, {kRenderType, 5}})),
      Proc(0x10000000u, "Smoke", withEmission({{kHorizCount, 300}})),
      Proc(0xB2F7AE79u, "Smoke", withEmission({})),  // never kept
      Proc(0x20000000u, nullptr, withEmission({})),  // no texture: dropped
      Proc(0x30000000u, "Smoke", {}),                // no emission: 1 and 1
      Proc(0x9A1F91FCu, "Smoke", withEmission({})),  // the fixed thick-smoke values
  };
  // Built by hand because the helper above writes only procedural records.
  LevelStreamResource mesh;
  mesh.id = 0x40000000u;
  mesh.type = LevelStreamId("MeshParticleType");
  // Four separate field ids: x, y and z of the acceleration, then the damping. Each is sent as its
  // own one-float field.
  const uint32_t* accel = MeshParticleTypeField::kAccel;
  mesh.fields = {LevelStreamFloats(accel[0], {1}), LevelStreamFloats(accel[1], {2}),
                 LevelStreamFloats(accel[2], {3}), LevelStreamFloats(accel[3], {0.5f}),
                 LevelStreamWords(0x1234, kLevelStreamNumberKind, {1})};
  description.resources.push_back(mesh);
  const std::string printed = Load(description);
  EXPECT_NE(printed.find("0x20000000: no texture; the record is dropped"), std::string::npos) << printed;
  EXPECT_NE(printed.find("0x30000000: no emission delay or rate; 1 is used"), std::string::npos) << printed;
  // Six procedural records were sent; the one without a texture and the one that is never kept are
  // gone, which leaves four. The mesh record is not in this handler's count.
  EXPECT_EQ(CPSManager::GetProcHandler()->GetCount(), 4);
  // This record had both a texture and an emission, so its absence comes from its id and not from
  // missing data.
  EXPECT_EQ(CPSManager::FindDefinition(0xB2F7AE79u), nullptr);
  EXPECT_EQ(CPSManager::FindDefinition(0x20000000u), nullptr);

  const CProcParticleDef* high = CPSManager::FindDefinition(0x90000000u)->AsProcDef();
  ASSERT_NE(high, nullptr);
  // Read as maximum 40 and then minimum 90, the pair ends with the maximum lifted to the minimum.
  EXPECT_EQ(high->GetStartAlphaMax(), 90);
  EXPECT_EQ(high->GetRenderType(), 1);
  EXPECT_EQ(high->GetBinOrder(), 1);
  // Shows that the id in the record was resolved to the image loaded from the same stream.
  EXPECT_NE(high->GetTexture(), nullptr);
  EXPECT_EQ(CPSManager::FindDefinition(0x10000000u)->AsProcDef()->GetHorizCount(), 255);
  const CProcParticleDef* missing = CPSManager::FindDefinition(0x30000000u)->AsProcDef();
  EXPECT_EQ(missing->GetEmitDelay(), 1);
  EXPECT_EQ(missing->GetEmitRate(), 1);
  // The stream gave this record a rate of 5, so reading 19 proves that the fixed values replace
  // what was read.
  const CProcParticleDef* thick = CPSManager::FindDefinition(0x9A1F91FCu)->AsProcDef();
  EXPECT_EQ(thick->GetEmitRate(), 19);
  EXPECT_FLOAT_EQ(thick->GetEndScaleX(), 6.4f);
  EXPECT_EQ(thick->GetEndAlpha(), 0);

  // Mesh definitions are found through the same call as procedural ones, so the two kinds share
  // one id lookup.
  const CMeshParticleDef* thrown = CPSManager::FindDefinition(0x40000000u)->AsMeshDef();
  ASSERT_NE(thrown, nullptr);
  EXPECT_EQ(thrown->GetAccel().x, 1);
  EXPECT_EQ(thrown->GetAccel().z, 3);
  EXPECT_EQ(thrown->GetDamping(), 0.5f);
}

// A field as it lies in the stream: id, kind, size and one big-endian word.
struct OneWordField {
  // Four 32-bit words without padding, 16 bytes in all, because the tests reinterpret the struct
  // as the reader's field data; the order of the members must not change. Number fields pass kind
  // 1, the texture id kind 2, and the size is 4 for the single word.
  kestrel::be_u32 id, kind, size, word;
};

// Drives the handler directly, so that the announced count can be smaller than the number of
// records that follow. Two records are sent each time: with 0 announced both are refused, with 1
// announced 0x111 is kept and 0x222 refused.
TEST_F(ParticleRecords, RecordsPastTheAnnouncedCountAreRefused) {
  using Id = Vantor::ResourceManager::Id;
  const Id type("ProcParticleType");
  kestrel::tools::LevelStreamDescription images;
  images.resources = {Image("Spark")};
  // Loads the image the records name. It has to come before the loop, since it opens and closes a
  // stdout capture of its own.
  Load(images);
  ProcParticleTypeHandler& handler = *CPSManager::GetProcHandler();
  for (const int announced : {0, 1}) {
    testing::internal::CaptureStdout();
    handler.Notify(type, RM::NotifyParams{announced, -1});
    for (const uint32_t id : {0x111u, 0x222u}) {
      handler.BeginResource(type, static_cast<int>(id));
      // A complete record, with texture, delay and rate, so the only ground for refusing it is the
      // count.
      const OneWordField fields[] = {{ProcParticleTypeField::kEmitRate, 1, 4, 3},
                                     {ProcParticleTypeField::kEmitDelay, 1, 4, 1},
                                     {ProcParticleTypeField::kTexture, 2, 4, LevelStreamId("Spark")}};
      // The fields and the end of the record are sent even when the record was refused, so the
      // handler has to pass over them without a definition to write to.
      for (const OneWordField& field : fields)
        handler.ProcessField(type, static_cast<int>(id), RM::Field(reinterpret_cast<const RM::Field::Data*>(&field)));
      handler.EndResource(type, static_cast<int>(id));
    }
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("ProcParticleType 0x00000222: more records than the " + std::to_string(announced) +
                           " announced; refused"),
              std::string::npos)
        << printed;
    EXPECT_EQ(handler.GetCount(), announced);
    // The capacity must stay at the announced number too: an extra record may not make the storage
    // grow.
    EXPECT_EQ(handler.GetCapacity(), announced);
  }
}

// A NaN compares false with every limit, so clamping by comparison alone can let it through; it
// has to be recognised as not finite before it is stored.
TEST_F(ParticleRecords, ARealThatIsNotAFiniteNumberIsRefusedAndKeepsItsDefault) {
  using Id = Vantor::ResourceManager::Id;
  const Id type("ProcParticleType");
  kestrel::tools::LevelStreamDescription images;
  images.resources = {Image("Spark")};
  Load(images);
  ProcParticleTypeHandler& handler = *CPSManager::GetProcHandler();
  testing::internal::CaptureStdout();
  handler.Notify(type, RM::NotifyParams{1, -1});
  handler.BeginResource(type, 0x333);
  // Read after the record has begun, when its definition exists, but before any field has been
  // applied, so it holds the untouched default.
  const float defaultLifetime = handler.GetDefinitions()[0].GetPartLifetime();
  // The bad value lies between good fields, and the texture after it must still be read or the
  // record would be dropped.
  const OneWordField fields[] = {{ProcParticleTypeField::kEmitRate, 1, 4, 3},
                                 {ProcParticleTypeField::kEmitDelay, 1, 4, 1},
                                 {ProcParticleTypeField::kPartLifetime, 1, 4, 0x7FC00000u},  // NaN
                                 {ProcParticleTypeField::kTexture, 2, 4, LevelStreamId("Spark")}};
  for (const OneWordField& field : fields)
    handler.ProcessField(type, 0x333, RM::Field(reinterpret_cast<const RM::Field::Data*>(&field)));
  handler.EndResource(type, 0x333);
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("ProcParticleType"), std::string::npos) << printed;
  // Only the field is refused, not the record. Fatal on failure because the next line reads entry
  // 0.
  ASSERT_EQ(handler.GetCount(), 1);
  // Would also fail if the NaN had been stored, as a NaN is not equal to anything.
  EXPECT_EQ(handler.GetDefinitions()[0].GetPartLifetime(), defaultLifetime);
}

// Each row sends one out-of-range field and expects a message naming the record, the field, the
// value and the allowed range, with the definition left at its defaults.
TEST_F(ParticleRecords, TimesAndCountsOutsideTheirRangesAreRefusedByName) {
  using namespace ProcParticleTypeField;
  using Id = Vantor::ResourceManager::Id;
  kestrel::tools::LevelStreamDescription images;
  images.resources = {Image("Spark")};
  Load(images);
  const struct {
    const char* what;
    // The word is the raw bit pattern, whatever the field's type: 0xFFFFFFFE is -2 in an integer
    // field, while 0x7149F2CA is 1e30 and 0x7F800000 infinity in a real one.
    uint32_t field, word;
    const char* said;
  } cases[] = {
      {"emission delay 0x7FFFFFFF", kEmitDelay, 0x7FFFFFFFu, "holds 2147483647, not a whole number from 0 to 36000"},
      {"emission delay -2", kEmitDelay, 0xFFFFFFFEu, "holds -2, not a whole number from 0 to 36000"},
      {"emission rate 0x7FFFFFFF", kEmitRate, 0x7FFFFFFFu, "holds 2147483647, not a whole number from 0 to 32766"},
      {"trail length 0x7FFFFFFF", kTrailLength, 0x7FFFFFFFu, "holds 2147483647, not a whole number from 0 to 64"},
      {"particle lifetime 1e30", kPartLifetime, 0x7149F2CAu, "holds 1e+30, not a number from 0 to 3600"},
      {"system lifetime infinity", kSysLifetime, 0x7F800000u, "holds inf, not a number from 0 to 3600"},
  };
  ProcParticleTypeHandler& handler = *CPSManager::GetProcHandler();
  const Id type("ProcParticleType");
  for (const auto& c : cases) {
    testing::internal::CaptureStdout();
    handler.Notify(type, RM::NotifyParams{1, -1});
    handler.BeginResource(type, 0x444);
    // Supplies the expected defaults, so the test does not repeat their numbers.
    const CProcParticleDef fresh;
    // No row gives a valid emission delay or rate, so both must end at the substitute value 1 in
    // every case, including the rows about trails and lifetimes.
    const OneWordField fields[] = {{c.field, 1, 4, c.word}, {kTexture, 2, 4, LevelStreamId("Spark")}};
    for (const OneWordField& field : fields)
      handler.ProcessField(type, 0x444, RM::Field(reinterpret_cast<const RM::Field::Data*>(&field)));
    handler.EndResource(type, 0x444);
    const std::string printed = testing::internal::GetCapturedStdout();
    // Formats the field id as the message does, with eight upper-case hex digits; the text takes
    // 11 bytes with its terminator.
    const std::string field = [&] {
      char text[16];
      std::snprintf(text, sizeof text, "0x%08X", c.field);
      return std::string(text);
    }();
    EXPECT_NE(printed.find("ProcParticleType 0x00000444: field " + field + " " + c.said), std::string::npos)
        << c.what << ": " << printed;
    ASSERT_EQ(handler.GetCount(), 1) << c.what;
    const CProcParticleDef& kept = handler.GetDefinitions()[0];
    EXPECT_EQ(kept.GetEmitDelay(), 1) << c.what;
    EXPECT_EQ(kept.GetEmitRate(), 1) << c.what;
    // The trail length and both lifetimes are compared in every row, so a refused word that landed
    // in the wrong one of them would show as well.
    EXPECT_EQ(kept.GetTrailLength(), fresh.GetTrailLength()) << c.what;
    EXPECT_EQ(kept.GetPartLifetime(), fresh.GetPartLifetime()) << c.what;
    EXPECT_EQ(kept.GetSysLifetime(), fresh.GetSysLifetime()) << c.what;
  }
}

}  // namespace
