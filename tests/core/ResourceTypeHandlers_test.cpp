// The general resource handlers: untyped files kept as assets, VM-heap banks
// replaced in place only when they fit, XML parsed once whole, animation graphs
// handed on with their file name, shared textures registered.

#include "core/ResourceTypeHandlers.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "core/AssetTable.h"
#include "core/Registry.h"
#include "core/ResourceStreamSource.h"
#include "core/Services.h"
#include "core/VOP.h"
#include "tools/writers/LevelStreamWriter.h"

namespace {

namespace RM = Vantor::ResourceManager;
using namespace Loading::ResourceManager;
using kestrel::core::g_services;

// What the hooks in g_services saw. The test lambdas capture nothing, so they pass their results
// out through the one global g_seen, and calls tells a hook that ran with empty data from one that
// never ran.
struct Seen {
  std::string text;
  uint32_t size = 0;
  std::string name;
  int calls = 0;
};
Seen g_seen;

// Runs each test with the registry, asset table and default handler set up, then undoes what would
// outlive it: the registered default handler, the hooks in g_services and the handlers' own state.
class ResourceTypeHandlers : public testing::Test {
 protected:
  void SetUp() override {
    VOP_startmemory();
    System::Registry::Manager::InitClass();
    // A fatal failure in SetUp skips the test body, but TearDown still runs.
    ASSERT_TRUE(System::AssetTable::InitClass());
    ASSERT_TRUE(DefaultType::InitClass());
    // The default handler is shared by the whole program, so the one found here is kept and put
    // back by TearDown.
    saved_ = RM::GetDefaultHandler();
    RM::RegisterDefault(g_DefaultHandler);
    g_seen = Seen{};
  }
  void TearDown() override {
    System::AssetTable::Shutdown();
    // The three globals differ in type and a braced list needs a single one, hence the casts to
    // the shared base.
    for (CountingHandler* h : {static_cast<CountingHandler*>(g_DefaultHandler),
                               static_cast<CountingHandler*>(g_AnimationGraphHandler),
                               static_cast<CountingHandler*>(g_VMAssetHandler)})
      h->Shutdown();
    RM::RegisterDefault(saved_);
    // A hook left in place would write to g_seen during a later test.
    g_services.animationGraphLoad = nullptr;
    g_services.sharedTexturesRegister = nullptr;
    g_services.xmlGameVersionHandler = {};
  }
  // Parses the stream text whole; false when it did not complete.
  static bool Parse(const std::string& text) {
    // EXPECT is used throughout this helper because the ASSERT macros return without a value and
    // so only compile in void functions.
    std::string error;
    const std::vector<uint8_t> bytes = kestrel::tools::BuildLevelStreamFromText(text, &error);
    EXPECT_FALSE(bytes.empty()) << error;
    RM::MemoryStreamSource source(bytes.data(), static_cast<int32_t>(bytes.size()), "test.str");
    RM::StreamInstance& stream = RM::ProcessStream(source);
    // The cap on calls turns a stream that neither completes nor fails into a false result instead
    // of a hang.
    for (int calls = 0; calls < 10000 && !RM::IsComplete(stream) && !RM::IsFailed(stream); ++calls)
      RM::ReadStream(stream);
    // Completion and the error text are read before Terminate, which ends the stream they belong
    // to.
    const bool complete = RM::IsComplete(stream);
    EXPECT_FALSE(RM::IsFailed(stream)) << RM::GetError(stream);
    RM::Terminate(stream);
    return complete;
  }
  static std::string Asset(uint32_t id) {
    uint32_t size = 0;
    const auto* data = static_cast<const char*>(DefaultType::FindAsset(id, &size));
    return data != nullptr ? std::string(data, size) : "<none>";
  }
  RM::Handler* saved_ = nullptr;
};

const uint32_t kTexture = kestrel::tools::LevelStreamId("texture1");
const uint32_t kBank = kestrel::tools::LevelStreamId("bank1");

TEST_F(ResourceTypeHandlers, AnUntypedFileIsKeptUnderItsResourceIdAndFoundByAField) {
  // The first payload is the text ABCD and the second is ZZ, so the asset's content shows which of
  // the two was kept.
  ASSERT_TRUE(Parse("resource texture1 SomeUnhandledType\n"
                    "field data 9 x:41424344\n"
                    "resource texture1 SomeUnhandledType\n"
                    "field data 9 x:5A5A\n"));
  EXPECT_EQ(Asset(kTexture), "ABCD");  // the second resource of the id is not stored
  // Four big-endian words: 1, 6, 4 and the texture's id. The shifts put the id's high byte first
  // whatever the byte order of the host.
  const std::vector<uint8_t> record = {0, 0, 0, 1, 0, 0, 0, 6, 0, 0, 0, 4, uint8_t(kTexture >> 24),
                                       uint8_t(kTexture >> 16), uint8_t(kTexture >> 8), uint8_t(kTexture)};
  RM::Field field(reinterpret_cast<const RM::Field::Data*>(record.data()));
  uint32_t size = 0;
  EXPECT_NE(DefaultType::FindAsset(field, &size), nullptr);
  EXPECT_EQ(size, 4u);
  DefaultType::DeleteAsset(field);
  EXPECT_EQ(Asset(kTexture), "<none>");
}

TEST_F(ResourceTypeHandlers, AnAssetIsFoundByItsBlockWithItsKeyAndSize) {
  ASSERT_TRUE(Parse("resource texture1 SomeUnhandledType\nfield data 9 x:414243\n"));
  uint32_t size = 0;
  const void* data = DefaultType::FindAsset(kTexture, &size);
  ASSERT_NE(data, nullptr);
  System::AssetTable::AssetInfo found;
  ASSERT_TRUE(System::AssetTable::FindData(data, &found));
  EXPECT_EQ(found.key, kTexture);
  EXPECT_EQ(found.size, 3u);
  EXPECT_EQ(found.data, data);
  // An address on the stack can't be the start of an asset's block, so the lookup has to compare
  // addresses and not just accept what it is given.
  const char other[4] = {};
  EXPECT_FALSE(System::AssetTable::FindData(other, &found));
  EXPECT_FALSE(System::AssetTable::FindData(nullptr, &found));
}

TEST_F(ResourceTypeHandlers, ABankOfTheSameIdIsReplacedInPlaceOnlyWhenItFits) {
  // The payloads are "1234" and "56". The second overwrites two bytes and the asset keeps its size
  // of 4, which leaves "5634".
  ASSERT_TRUE(Parse("resource bank1 FileTypeMotion\nfield data 9 x:31323334\n"
                    "resource bank1 FileTypeBPD\nfield data 9 x:3536\n"));
  EXPECT_EQ(Asset(kBank), "5634");  // written over the first one's start
  // Six bytes don't fit the asset's four. Skipping the bank is not a stream error, so Parse still
  // returns true.
  ASSERT_TRUE(Parse("resource bank1 FileTypeNpcAstar\nfield data 9 x:373737373737\n"));
  EXPECT_EQ(Asset(kBank), "5634");  // larger than the asset: skipped, nothing overrun
}

TEST_F(ResourceTypeHandlers, AnEmbeddedXmlDocumentIsParsedOnceAtItsEnd) {
  g_services.xmlGameVersionHandler.start = [](const Xml::Parser&, uint32_t, const char* name,
                                             const char** attributes) {
    ++g_seen.calls;
    // The attributes come as name and value in turn, ended by a null, so entry 1 may only be read
    // when entry 0 is set.
    g_seen.text = std::string(name) + (attributes[0] ? std::string(" ") + attributes[1] : "");
    return false;
  };
  // The bytes spell <GAME_VERSION value="1002"/>, a single element, so the start hook should run
  // exactly once.
  ASSERT_TRUE(Parse("resource doc1 FileTypeXML\n"
                    "field data 9 x:3C47414D455F56455253494F4E2076616C75653D2231303032222F3E\n"));
  EXPECT_EQ(g_seen.calls, 1);
  EXPECT_EQ(g_seen.text, "GAME_VERSION 1002");
}

TEST_F(ResourceTypeHandlers, AnAnimationGraphIsLoadedWithItsFileNameAndWhole) {
  g_services.animationGraphLoad = [](const void* data, uint32_t size, const char* name) {
    ++g_seen.calls;
    g_seen.text.assign(static_cast<const char*>(data), size);
    g_seen.name = name;
  };
  ASSERT_TRUE(Parse("resource graph1 FileTypeAnimationGraph\n"
                    "field Filename 3 \"soldier.agr\"\nfield data 9 x:67726170\n"));
  EXPECT_EQ(g_seen.calls, 1);
  EXPECT_EQ(g_seen.text, "grap");
  EXPECT_EQ(g_seen.name, "soldier.agr");
}

TEST_F(ResourceTypeHandlers, AFileNameTooLongForItsBufferIsRefused) {
  g_services.animationGraphLoad = [](const void*, uint32_t, const char* name) { g_seen.name = name; };
  // 255 characters and their terminator fill 256 bytes exactly, and one more character doesn't
  // fit.
  const std::string name255(255, 'n'), name256(256, 'n');
  ASSERT_TRUE(Parse("resource g1 FileTypeAnimationGraph\nfield Filename 3 \"" + name255 +
                    "\"\nfield data 9 x:00\n"));
  EXPECT_EQ(g_seen.name, name255);
  ASSERT_TRUE(Parse("resource g2 FileTypeAnimationGraph\nfield Filename 3 \"" + name256 +
                    "\"\nfield data 9 x:00\n"));
  // The name still held the 255 characters of the first graph, so an empty string here proves that
  // the hook ran again and was given an empty name.
  EXPECT_EQ(g_seen.name, "");
}

TEST_F(ResourceTypeHandlers, SharedTextureFilesAreRegisteredFromTheirAsset) {
  g_services.sharedTexturesRegister = [](void* data, uint32_t size) {
    ++g_seen.calls;
    g_seen.text.assign(static_cast<const char*>(data), size);
  };
  // The @ form gives the resource type as a number in place of a name. The second resource is of
  // another type and must not reach the hook, so the count stays at 1.
  ASSERT_TRUE(Parse("resource tex1 @0xEE14BFD7\nfield data 9 x:54455854\n"
                    "resource other1 SomeUnhandledType\nfield data 9 x:00\n"));
  EXPECT_EQ(g_seen.calls, 1);
  EXPECT_EQ(g_seen.text, "TEXT");
}

}  // namespace

namespace {

// The counts the handlers no level end resets add up over the levels of a run: a sum
// past the largest count stops there rather than wrap (the sanitizers stop a wrap).
TEST_F(ResourceTypeHandlers, AnnouncedCountsSummedOverLevelsStopAtTheLargestCount) {
  // The second level already takes the sum past INT32_MAX. Nothing is compared here: a wrap shows
  // up only as a sanitizer stop.
  for (int level = 0; level < 3; ++level) {
    g_VMAssetHandler->Notify(RM::Id("FileTypeMotion"), RM::NotifyParams{INT32_MAX, -1});
    g_AnimationGraphHandler->Notify(RM::Id("FileTypeAnimationGraph"), RM::NotifyParams{INT32_MAX, -1});
  }
}

}  // namespace
