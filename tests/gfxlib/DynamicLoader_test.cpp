// Model files linked at load time: relocation patches, resolution order, typed names,
// run-time and typed objects, lookups, published shapes, and refusal of damaged files.

#include "gfxlib/DynamicLoader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/VOP.h"
#include "gfxlib/Shape.h"
#include "gfxlib/ZQGLMemory.h"
#include "platform/arena/ConsoleAddress.h"
#include "tools/writers/ModelWriter.h"
#include "tools/writers/ShapeWriter.h"

namespace {

using kestrel::LoadBE16;
using kestrel::LoadBE32;
using kestrel::ToConsole;
using kestrel::tools::ModelFileLayout;
using kestrel::tools::ModelRelocation;
using kestrel::tools::ModelSection;
using kestrel::tools::ModelSource;
using kestrel::tools::ModelSymbol;
using ZQGL::DynamicLoader;

// Published objects of the program image that model data points at.
uint8_t gPublished[64];
// A second address, distinct from gPublished, so that a patched word shows which resolver supplied
// it.
uint8_t gOtherPublished[64];

// Places written model files in console memory and keeps the loaders made by Load alive for the
// whole test. The name and type pools are static members of DynamicLoader, shared by all loaders,
// so anything a test registers outlives its loaders until TearDown empties the pools.
class DynamicLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override { VOP_startmemory(); }
  // The order matters. Destroying a loader runs the registered destroy functions, and DestroyThing
  // reads an object that lies inside the file's own buffer, so the loaders go before the buffers.
  // The pools come last, so that no name or type registered by one test is visible to the next.
  void TearDown() override {
    loaders.clear();
    for (uint8_t* b : buffers) ZQGLInternal::ZQGLFree(b, 0);
    DynamicLoader::gSymbolPool.FreeMemory();
    DynamicLoader::gConsPool.FreeMemory();
    DynamicLoader::gRuntimeAllocConsPool.FreeMemory();
  }

  // A copy of the file in console memory, freed after the test.
  uint8_t* Place(const std::vector<uint8_t>& file) {
    // The extra byte keeps the request above zero even for an empty file.
    auto* b = static_cast<uint8_t*>(ZQGLInternal::ZQGLMalloc(file.size() + 1, "test model"));
    std::memcpy(b, file.data(), file.size());
    buffers.push_back(b);
    return b;
  }

  // Writes, places and links a model in one call; names and types the model needs must be
  // registered before it. The returned reference stays valid while later files are loaded, because
  // the vector holds pointers and growing it does not move the loaders themselves.
  DynamicLoader& Load(const ModelSource& model, ZQGL::AddressCallback callback = nullptr,
                      ModelFileLayout* layout = nullptr) {
    uint8_t* data = Place(kestrel::tools::WriteModelFile(model, layout));
    lastData = data;
    // The size comes from a second write of the same model, so the writer has to produce the same
    // length each time.
    lastSize = static_cast<uint32_t>(kestrel::tools::WriteModelFile(model).size());
    loaders.push_back(std::make_unique<DynamicLoader>(data, lastSize, callback, "test.mdl"));
    return *loaders.back();
  }

  // Finds an untyped symbol by name; for "start" that is the beginning of the section's data. A
  // lookup failure is recorded with EXPECT because ASSERT cannot be used in a function that
  // returns a value.
  uint8_t* SectionData(const DynamicLoader& loader, const char* name) {
    void* address = nullptr;
    EXPECT_TRUE(loader.GetAddr("", name, address)) << name;
    return static_cast<uint8_t*>(address);
  }

  // Memory owned by the fixture. A loader built on one of these buffers must be gone before
  // TearDown frees it.
  std::vector<uint8_t*> buffers;
  std::vector<std::unique_ptr<DynamicLoader>> loaders;
  uint8_t* lastData = nullptr;
  uint32_t lastSize = 0;
};

// One section of `words` zero words with a symbol "start" at its beginning.
ModelSource WordsModel(int words) {
  // The symbol "start" takes model index 0, so whatever a test adds next has index 1. Relocations
  // name symbols by this index.
  ModelSource m;
  m.sections.push_back({".data", 1, std::vector<uint8_t>(4 * words, 0)});
  m.symbols.push_back({"start", "", 0, 0, static_cast<uint32_t>(4 * words), 1});
  return m;
}

// Section -1 marks the symbol as undefined, to be resolved from outside the file. The result is
// the index to put into a relocation: 1 for the first name added to a fresh WordsModel.
int AddExtern(ModelSource& m, const std::string& name, const std::string& type = "") {
  m.symbols.push_back({name, type, -1, 0, 0, 0});
  return static_cast<int>(m.symbols.size()) - 1;
}

// One word per relocation type, all against the same symbol, so a wrong patch shows up in exactly
// one word. Unsupported types print a message but do not refuse the file, and their words are
// still turned to big-endian.
TEST_F(DynamicLoaderTest, EveryRelocationTypePatchesAsItsKindSays) {
  ASSERT_TRUE(DynamicLoader::RegisterVar("target", gPublished + 8));
  // Patched words hold 32-bit console addresses, not host pointers, so the expected values are
  // built from the translated address.
  const uint32_t S = ToConsole(gPublished + 8);
  struct Case {
    uint8_t type;
    uint32_t addend;  // stored little-endian in the file
    // What a big-endian read gives after loading. Type 4 keeps the top six bits and treats the low
    // 26 as a word index: with S = 0x80001000, the stored 0x10 means 0x40 bytes, and (0x80001040
    // >> 2) & 0x03FFFFFF = 0x410 gives 0x0C000410. Types 5 and 6 add to the upper half and drop
    // any carry: with S = 0x80123456, type 5 gives 0x1111 + 0x8012 = 0x9123, so 0x91232222, and
    // type 6 gives 0x1111 + 0x3456 = 0x4567, so 0x45672222.
    uint32_t expected;
  } cases[] = {
      {0, 0x11223344, 0x11223344},  // only turned to big-endian
      {1, 0x11223344, 0x11223344},
      {2, 0x00000010, 0x10 + S},
      {3, 0x11223344, 0x11223344},
      {4, 0x0C000010, 0x0C000000 | (((S + 0x40) >> 2) & 0x03FFFFFF)},
      // The half at the word's own address (its upper half) takes the high or low part.
      {5, 0x11112222, (((0x1111 + (S >> 16)) & 0xFFFF) << 16) | 0x2222},
      {6, 0x11112222, (((0x1111 + (S & 0xFFFF)) & 0xFFFF) << 16) | 0x2222},
      {7, 0x01020304, 0x01020304},   // GP-relative: message, word left swapped
      {8, 0x01020304, 0x01020304},
      {9, 0x01020304, 0x01020304},
      {12, 0x01020304, 0x01020304},
      {13, 0x01020304, 0x01020304},
  };
  // Every case gets its own word because a file with two relocations on one word is refused.
  ModelSource m = WordsModel(static_cast<int>(std::size(cases)));
  const int target = AddExtern(m, "target");
  for (size_t i = 0; i < std::size(cases); ++i)
    m.relocations.push_back({0, static_cast<uint32_t>(4 * i), target, cases[i].type, cases[i].addend});
  // Linking happens inside the constructor, so the capture has to surround the load to catch the
  // messages.
  testing::internal::CaptureStdout();
  DynamicLoader& loader = Load(m);
  const std::string printed = testing::internal::GetCapturedStdout();
  const uint8_t* words = SectionData(loader, "start");
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(LoadBE32(words + 4 * i), cases[i].expected) << "type " << int{cases[i].type};
  EXPECT_NE(printed.find("Cannot deal with GP relative relocations"), std::string::npos);
  EXPECT_NE(printed.find("Cannot deal with MIPS_LITERAL relocation yet"), std::string::npos);
  EXPECT_NE(printed.find("Cannot deal with MIPS_GOT16 relocation yet"), std::string::npos);
  EXPECT_NE(printed.find("Cannot deal with relocation type 13 yet"), std::string::npos);
}

// The relocation names symbol 1, "third", at offset 8; its addend 4 makes the first word point at
// offset 12. Type 2 adds the symbol's address to the stored value, whether the symbol comes from
// this file or from elsewhere.
TEST_F(DynamicLoaderTest, WordsPointAtSymbolsDefinedInTheFile) {
  ModelSource m = WordsModel(4);
  m.symbols.push_back({"third", "", 0, 8, 4, 1});
  m.relocations.push_back({0, 0, 1, 2, 4});  // third + 4
  DynamicLoader& loader = Load(m);
  const uint8_t* words = SectionData(loader, "start");
  EXPECT_EQ(LoadBE32(words), ToConsole(words + 12));
  EXPECT_EQ(LoadBE32(words + 8), 0u);  // data that no relocation names is used as stored
}

// "shared" is offered by two files and the pool, "pooled" by the callback and the pool, and
// "fromCallback" by the callback alone. Each word of the third file therefore shows which source
// won.
TEST_F(DynamicLoaderTest, NamesResolveFromNewestFileThenCallbackThenPool) {
  ModelSource older = WordsModel(1), newer = WordsModel(1);
  older.symbols.push_back({"shared", "", 0, 0, 4, 1});
  newer.symbols.push_back({"shared", "", 0, 0, 4, 1});
  DynamicLoader& first = Load(older);
  DynamicLoader& second = Load(newer);
  ASSERT_TRUE(DynamicLoader::RegisterVar("shared", gPublished));
  ASSERT_TRUE(DynamicLoader::RegisterVar("pooled", gPublished));

  // Being static, the list can be used by a lambda without captures. It also survives a repeated
  // run of the test in the same process, hence the clear.
  static std::vector<std::string> asked;
  asked.clear();
  ZQGL::AddressCallback callback = [](const char* name, bool& found) -> void* {
    // Recording each question lets the test check that names already defined by a loaded file do
    // not reach the callback.
    asked.push_back(name);
    found = std::strcmp(name, "fromCallback") == 0 || std::strcmp(name, "pooled") == 0;
    return gOtherPublished;
  };
  ModelSource user = WordsModel(3);
  for (const char* name : {"shared", "fromCallback", "pooled"}) {
    // "start" is symbol 0, so s runs 1, 2, 3 and the names land in words 0, 1 and 2.
    const int s = AddExtern(user, name);
    user.relocations.push_back({0, static_cast<uint32_t>(4 * (s - 1)), s, 2, 0});
  }
  DynamicLoader& third = Load(user, callback);
  const uint8_t* words = SectionData(third, "start");
  EXPECT_EQ(LoadBE32(words), ToConsole(SectionData(second, "shared")));
  EXPECT_NE(LoadBE32(words), ToConsole(SectionData(first, "shared")));
  EXPECT_EQ(LoadBE32(words + 4), ToConsole(gOtherPublished));
  EXPECT_EQ(LoadBE32(words + 8), ToConsole(gOtherPublished));  // the callback comes before the pool
  EXPECT_EQ(asked, (std::vector<std::string>{"fromCallback", "pooled"}));  // never for a name a file defines

  // Resolved names are not exported to later files; the file's own are.
  EXPECT_EQ(DynamicLoader::dlsym(third.GetHandle(), "pooled"), nullptr);
  EXPECT_EQ(DynamicLoader::dlsym(third.GetHandle(), "start"), words);
}

// An undefined name does not refuse the file: it is listed, its value counts as 0, and the load
// goes on. There are 34 distinct missing names here, missing_a and other_0 to other_32, two more
// than the list prints.
TEST_F(DynamicLoaderTest, UnresolvedNamesArePrintedOnceAndAtMost32) {
  // Words 0 to 4 all refer to missing_a; words 5 to 37 take one other name each, so other_32 sits
  // at offset 148.
  ModelSource m = WordsModel(5 + 33);
  const int missing = AddExtern(m, "missing_a");
  for (uint32_t i = 0; i < 5; ++i) m.relocations.push_back({0, 4 * i, missing, 2, 7});
  for (int n = 0; n < 33; ++n) {
    const int s = AddExtern(m, "other_" + std::to_string(n));
    m.relocations.push_back({0, static_cast<uint32_t>(4 * (5 + n)), s, 2, 0});
  }
  testing::internal::CaptureStdout();
  DynamicLoader& loader = Load(m);
  const std::string printed = testing::internal::GetCapturedStdout();
  // The searched text includes the leading blanks and the line end, so a name that merely begins
  // with the same letters does not match.
  size_t count = 0;
  for (size_t at = printed.find("   missing_a\n"); at != std::string::npos; at = printed.find("   missing_a\n", at + 1))
    ++count;
  EXPECT_EQ(count, 1u);
  EXPECT_NE(printed.find("   other_30\n"), std::string::npos);  // the 32nd distinct name
  EXPECT_EQ(printed.find("   other_31\n"), std::string::npos);  // the 33rd is not printed
  EXPECT_NE(printed.find("Failed to resolve the following undefined"), std::string::npos);
  EXPECT_NE(printed.find("Possible causes:"), std::string::npos);
  EXPECT_EQ(LoadBE32(SectionData(loader, "start")), 7u);  // patched with the symbol's value, 0
}

// Publishing a name again replaces its address instead of stacking a second entry. A single
// UnRegisterVar after three registrations must therefore leave nothing to find.
TEST_F(DynamicLoaderTest, ANamePublishedAgainNamesTheNewAddressAndLeavesNoOldEntry) {
  ASSERT_TRUE(DynamicLoader::RegisterVar("republished", gPublished));
  ASSERT_TRUE(DynamicLoader::RegisterVar("republished", gPublished + 4));
  ASSERT_TRUE(DynamicLoader::RegisterVar("republished", gPublished + 4));
  bool found = false;
  EXPECT_EQ(DynamicLoader::GetRegisteredVar("republished", found), gPublished + 4);
  EXPECT_TRUE(found);
  DynamicLoader::UnRegisterVar("republished");
  // The flag is still true from the earlier lookup, so this call has to clear it itself when the
  // name is missing.
  DynamicLoader::GetRegisteredVar("republished", found);
  EXPECT_FALSE(found);
}

// The type is part of the key: "box" is found as a "Model" but not under the empty type, which
// finds untyped symbols such as "start".
TEST_F(DynamicLoaderTest, TypedNamesAreFoundByNameAndType) {
  ModelSource m = WordsModel(2);
  m.symbols.push_back({"box", "Model", 0, 4, 4, 1});
  m.symbols.push_back({"a:::b", "", 0, 0, 4, 1});  // no leading underscores: not rewritten
  DynamicLoader& loader = Load(m);
  void* address = nullptr;
  EXPECT_TRUE(loader.GetAddr("Model", "box", address));
  EXPECT_EQ(address, SectionData(loader, "start") + 4);
  EXPECT_FALSE(loader.GetAddr("", "box", address));
  EXPECT_TRUE(loader.GetAddr("", "a:::b", address));

  // The index is a cursor that GetNextSymbol moves on. Starting from 0 the first call yields "box"
  // and the next one fails, as no other symbol has this type.
  int index = 0;
  DynamicLoader::Symbol symbol;
  ASSERT_TRUE(loader.GetNextSymbol("Model", index, symbol));
  EXPECT_STREQ(symbol.name, "box");
  EXPECT_STREQ(symbol.type, "Model");
  EXPECT_TRUE(symbol.own);
  EXPECT_FALSE(loader.GetNextSymbol("Model", index, symbol));
}

// ---- typed and run-time objects ----

std::vector<std::string> gEvents;

// Overwrites the object's first word, inside the loaded file, with a marker that DestroyThing
// looks for later.
void ConstructThing(void* object, DynamicLoader*, const char* name) {
  gEvents.push_back(std::string("construct ") + name);
  kestrel::StoreBE32(object, 0xC0FFEE);
}
// Logs "destroy 1" when the marker is still there, which shows that the object passed in is the
// constructed one and that its file is still in memory. A lost marker would log "destroy 0".
void DestroyThing(void* object) { gEvents.push_back("destroy " + std::to_string(LoadBE32(object) == 0xC0FFEE)); }

// Receives the symbol name twice: text is the part after "RUNTIME_ALLOC::", symbolName the whole.
// Size and destroy are outputs for the loader to keep for cleaning up, and the text "none" makes
// the build return null.
void* BuildRuntime(const char* text, DynamicLoader*, int& size, bool& destroy, const char* symbolName) {
  gEvents.push_back(std::string("build ") + text + " as " + symbolName);
  // Differs on purpose from the 16 bytes allocated, so that "free runtime 4" proves the loader
  // hands back the reported size.
  size = 4;
  destroy = std::strcmp(text, "keep") != 0;
  return std::strcmp(text, "none") == 0 ? nullptr : ZQGLInternal::ZQGLMalloc(16, "runtime thing");
}
// Frees with the 16 bytes really allocated; the size argument is only logged.
void DestroyRuntime(void* object, int size) {
  gEvents.push_back("free runtime " + std::to_string(size));
  ZQGLInternal::ZQGLFree(object, 16);
}

// Run-time objects are built while names are resolved, so their events precede the constructors of
// the typed objects defined in the file. Both types must be registered before Load, which does all
// of this at once.
TEST_F(DynamicLoaderTest, TypedObjectsAreBuiltInOrderAndDestroyedInReverseAfterRuntimeObjects) {
  gEvents.clear();
  ASSERT_TRUE(DynamicLoader::gConsPool.AddType("Thing", ConstructThing, DestroyThing));
  ASSERT_TRUE(DynamicLoader::gRuntimeAllocConsPool.AddType("Runtime", BuildRuntime, DestroyRuntime));
  ModelSource m = WordsModel(5);
  m.symbols.push_back({"one", "Thing", 0, 0, 4, 1});
  m.symbols.push_back({"two", "Thing", 0, 4, 4, 1});
  AddExtern(m, "unplaced", "Thing");  // undefined typed name: nothing to build
  const int a = AddExtern(m, "RUNTIME_ALLOC::first", "Runtime");
  const int b = AddExtern(m, "RUNTIME_ALLOC::none", "Runtime");
  // The symbol "first" is used by the words at 8 and 16. One build event and two equal words show
  // that its object is made once and shared.
  m.relocations.push_back({0, 8, a, 2, 0});
  m.relocations.push_back({0, 12, b, 2, 0});
  m.relocations.push_back({0, 16, a, 2, 0});  // built once
  {
    DynamicLoader& loader = Load(m);
    const uint8_t* words = SectionData(loader, "start");
    EXPECT_NE(LoadBE32(words + 8), 0u);
    EXPECT_EQ(LoadBE32(words + 16), LoadBE32(words + 8));
    EXPECT_EQ(LoadBE32(words + 12), 0u);  // a null run-time object resolves to null
    EXPECT_EQ(gEvents, (std::vector<std::string>{"build first as RUNTIME_ALLOC::first",
                                                 "build none as RUNTIME_ALLOC::none", "construct one",
                                                 "construct two"}));
    gEvents.clear();
    // Destroys the loader here, while the pools still know both types and the file is still in
    // memory, so that the events can be checked before TearDown.
    loaders.clear();
  }
  // Both typed objects still carry their marker, then the run-time object goes. "none" logs no
  // free, since its build returned null.
  EXPECT_EQ(gEvents, (std::vector<std::string>{"destroy 1", "destroy 1", "free runtime 4"}));
}

// Covers loaders built with linking put off: the constructor leaves typed objects unbuilt until
// Resolve, a second Resolve does nothing, and after Release there is nothing left to resolve.
TEST_F(DynamicLoaderTest, ResolveRunsOnceAndNotAfterRelease) {
  gEvents.clear();
  ASSERT_TRUE(DynamicLoader::gConsPool.AddType("Thing", ConstructThing, DestroyThing));
  ModelSource m = WordsModel(1);
  m.symbols.push_back({"one", "Thing", 0, 0, 4, 1});
  const std::vector<uint8_t> file = kestrel::tools::WriteModelFile(m);
  uint8_t* data = Place(file);
  // The null buffer and 0 mean that there is no second part, and true defers linking. Both loaders
  // in this test are locals, so they are destroyed at the end of the body, before TearDown frees
  // their files and pools.
  DynamicLoader deferred(data, static_cast<uint32_t>(file.size()), nullptr, 0, true, nullptr, "deferred.mdl");
  EXPECT_TRUE(gEvents.empty());
  deferred.Resolve();
  deferred.Resolve();
  EXPECT_EQ(gEvents.size(), 1u);

  // Linking changes the file in place, so the second loader needs a fresh copy of the bytes.
  uint8_t* again = Place(file);
  DynamicLoader released(again, static_cast<uint32_t>(file.size()), nullptr, 0, true, nullptr, "released.mdl");
  released.Release();
  released.Resolve();
  void* address = nullptr;
  // Still the single event of the deferred loader: resolving the released one constructed nothing.
  EXPECT_EQ(gEvents.size(), 1u);
  EXPECT_FALSE(released.GetAddr("", "start", address));
}

// The relocation table lies in the second buffer and the word it patches in the first, so offsets
// have to be mapped to the right buffer on both sides.
TEST_F(DynamicLoaderTest, FileSplitOverTwoBuffersLinksLikeOne) {
  ModelSource m = WordsModel(2);
  const int t = AddExtern(m, "target");
  m.relocations.push_back({0, 4, t, 2, 1});
  ASSERT_TRUE(DynamicLoader::RegisterVar("target", gPublished));
  const std::vector<uint8_t> file = kestrel::tools::WriteModelFile(m);
  const uint32_t split = 72;  // the header and the words in the first buffer, the rest in the second
  uint8_t* first = Place({file.begin(), file.begin() + split});
  uint8_t* second = Place({file.begin() + split, file.end()});
  // The same constructor as for deferred loading, here with false, so the file is linked before
  // the constructor returns.
  DynamicLoader loader(first, split, second, static_cast<uint32_t>(file.size() - split), false, nullptr, "split.mdl");
  ASSERT_TRUE(loader.IsLoaded());
  void* address = nullptr;
  ASSERT_TRUE(loader.GetAddr("", "start", address));
  EXPECT_EQ(LoadBE32(static_cast<uint8_t*>(address) + 4), ToConsole(gPublished) + 1);
}

// ---- damaged files ----

using Damage = std::function<void(std::vector<uint8_t>&, const ModelFileLayout&)>;

// Fields are damaged in the file's stored little-endian order, before a loader has seen them.
void Put(std::vector<uint8_t>& f, size_t at, uint32_t v) { kestrel::StoreLE32(f.data() + at, v); }
// ELF32 section headers are 40 bytes each. The damages below use the fields at +0 (name), +16
// (file offset), +20 (size) and +28 (for a relocation section, the section it patches).
uint32_t SectionHeader(const ModelFileLayout& l, uint32_t index) { return l.sectionTable + 40 * index; }
uint32_t SectionSize(const std::vector<uint8_t>& f, const ModelFileLayout& l, uint32_t index) {
  return kestrel::LoadLE32(f.data() + SectionHeader(l, index) + 20);
}

// Each case breaks one rule in an otherwise good file. A refusal must print the file's name, leave
// every byte as it was and make no symbol findable.
TEST_F(DynamicLoaderTest, DamagedFilesAreRefusedUntouchedWithTheFileNamed) {
  ModelSource m = WordsModel(4);
  // The section holds 16 bytes. In the symbol table the 16-byte entry 0 is the null symbol, so the
  // damages at symbolTable + 16 hit "start": at +4 its offset becomes 0x1000, at +8 its size
  // becomes 17, one byte too many.
  m.symbols.push_back({"box", "Model", 0, 4, 4, 1});
  const int t = AddExtern(m, "target");
  // Each stored relocation takes 8 bytes: the offset, then the symbol index shifted left by 8 with
  // the type below it. Offset 14 is refused because the word would end at 18 in a 16-byte section;
  // setting the second offset to 2 makes bytes 2 to 5 overlap the first word's 0 to 3.
  m.relocations.push_back({0, 0, t, 2, 0});
  m.relocations.push_back({0, 8, 1, 2, 0});
  ModelFileLayout l;
  const std::vector<uint8_t> good = kestrel::tools::WriteModelFile(m, &l);
  // Sections: 1 .data, 2 .symtab, 3 .strtab, 4 .rel.data, 5 .shstrtab.
  struct Case {
    const char* what;
    // Some damages aim at the arithmetic of the checks. The section offset 0xFFFFFFF0 plus the
    // size 16 wraps to 0 in 32 bits, so a plain comparison of the sum with the file size would
    // accept it. A section table starting 20 bytes before the end begins inside the file but has
    // no room for even one header.
    Damage damage;
  } cases[] = {
      {"truncated header", [](auto& f, auto&) { f.resize(40); }},
      {"section table past the end", [](auto& f, auto& l) { Put(f, 32, static_cast<uint32_t>(f.size()) - 20); (void)l; }},
      {"section count past the end", [](auto& f, auto&) { kestrel::StoreLE16(f.data() + 48, 0x7FFF); }},
      {"section data past the end", [](auto& f, auto& l) { Put(f, SectionHeader(l, 1) + 20, 0x100000); }},
      {"section offset past the end", [](auto& f, auto& l) { Put(f, SectionHeader(l, 1) + 16, 0xFFFFFFF0); }},
      {"symbol table name past the name table", [](auto& f, auto& l) { Put(f, SectionHeader(l, 2), 0x10000); }},
      {"symbol name past the name table", [](auto& f, auto& l) { Put(f, l.symbolTable + 16, 0x10000); }},
      {"symbol outside its section", [](auto& f, auto& l) { Put(f, l.symbolTable + 16 + 4, 0x1000); }},
      {"symbol size outside its section", [](auto& f, auto& l) { Put(f, l.symbolTable + 16 + 8, 17); }},
      {"name table without final zero", [](auto& f, auto& l) { f[l.symbolNames + (SectionSize(f, l, 3) - 1)] = 'x'; }},
      {"relocation symbol index past the count", [](auto& f, auto& l) { Put(f, l.relocationTables[0] + 4, 99u << 8 | 2); }},
      {"relocation offset outside its section", [](auto& f, auto& l) { Put(f, l.relocationTables[0], 14); }},
      {"relocation patching a missing section", [](auto& f, auto& l) { Put(f, SectionHeader(l, 4) + 28, 40); }},
      {"relocation patching the symbol table", [](auto& f, auto& l) { Put(f, SectionHeader(l, 4) + 28, 2); }},
      {"two relocations on one word", [](auto& f, auto& l) { Put(f, l.relocationTables[0] + 8, 2); }},
      {"sections overlapping", [](auto& f, auto& l) { Put(f, SectionHeader(l, 3) + 16, l.symbolTable + 8); }},
      {"section data over the header", [](auto& f, auto& l) { Put(f, SectionHeader(l, 1) + 16, 0); }},
  };
  for (const Case& c : cases) {
    // Starting from the good bytes each time keeps the damages from adding up.
    std::vector<uint8_t> file = good;
    c.damage(file, l);
    uint8_t* data = Place(file);
    testing::internal::CaptureStdout();
    DynamicLoader loader(data, static_cast<uint32_t>(file.size()), nullptr, "broken.mdl");
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(loader.IsLoaded()) << c.what;
    EXPECT_NE(printed.find("broken.mdl refused"), std::string::npos) << c.what << ": " << printed;
    // Loading swaps and patches words in place, so all checks have to pass before the first write;
    // otherwise a refused file would be left half converted.
    EXPECT_EQ(std::memcmp(data, file.data(), file.size()), 0) << c.what << ": file changed";
    void* address = nullptr;
    EXPECT_FALSE(loader.GetAddr("Model", "box", address)) << c.what;
  }
}

// ---- published shapes ----

TEST_F(DynamicLoaderTest, ShapesArePublishedAndWithdrawnByTheirFile) {
  using kestrel::tools::ShapeEntry;
  std::vector<ShapeEntry> shapes(3);
  shapes[0].name = "ab  ";  // trailing blanks removed
  shapes[1].name = "long";
  shapes[1].longName = "xy";  // a short long name wins
  shapes[2].name = "cdef";
  // The names are what matters here; the pixels just give each shape some data.
  for (ShapeEntry& s : shapes) s.pixels.assign(4, 0);
  const std::vector<uint8_t> bytes = kestrel::tools::WriteShapeFile(shapes);
  uint8_t* file = Place(bytes);
  // Two copies of the same bytes publish equal names at different addresses, which shows whose
  // shape a name refers to.
  uint8_t* other = Place(bytes);
  ASSERT_TRUE(SHAPE_checkfile(file, static_cast<uint32_t>(bytes.size()), "shapes.gsh"));

  DynamicLoader::RegisterShapes(other);  // publishes "shape_cdef" first
  // With two of the names withdrawn, the pool holds just "shape_cdef" from the other copy. The
  // next RegisterShapes can add "ab" and "xy" but meets a name already taken.
  DynamicLoader::UnRegisterVar("shape_ab");
  DynamicLoader::UnRegisterVar("shape_xy");
  DynamicLoader::RegisterShapes(file);
  bool found = false;
  EXPECT_EQ(DynamicLoader::GetRegisteredVar("shape_ab", found), SHAPE_fileshape(file, 0));
  EXPECT_EQ(DynamicLoader::GetRegisteredVar("shape_xy", found), SHAPE_fileshape(file, 1));
  // Unlike RegisterVar, RegisterShapes leaves a name that is already published with its first
  // owner.
  EXPECT_EQ(DynamicLoader::GetRegisteredVar("shape_cdef", found), SHAPE_fileshape(other, 2));

  // Withdraws a name only if it still refers to a shape of this file. "shape_cdef" belongs to the
  // other copy and has to survive, although this file contains a shape of that name too.
  DynamicLoader::UnRegisterShapes(file);
  DynamicLoader::GetRegisteredVar("shape_ab", found);
  EXPECT_FALSE(found);
  DynamicLoader::GetRegisteredVar("shape_xy", found);
  EXPECT_FALSE(found);
  EXPECT_EQ(DynamicLoader::GetRegisteredVar("shape_cdef", found), SHAPE_fileshape(other, 2));
}

}  // namespace
