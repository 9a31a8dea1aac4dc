// The level resource stream: the order and pacing of handler calls (one record per
// ReadStream call), the BeginData hold, padding only after bulk data, first
// registration wins, the default handler, bulk data in chunks, records carried across
// the buffer's end, and damaged or truncated streams ending as failed, never as
// complete. Streams are built by the level stream writer and parsed from memory.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/CoreThread.h"
#include "core/FileFunctions.h"
#include "core/ResourceManager.h"
#include "core/ResourceStreamInstance.h"
#include "core/ResourceStreamSource.h"
#include "platform/arena/ByteSwap.h"
#include "platform/dvd/DVD.h"
#include "tests/core/FileSystemTestSupport.h"
#include "tools/writers/LevelStreamWriter.h"

namespace {

namespace RM = Vantor::ResourceManager;

// Passed to the memory sources and to the unopened-file test. The damage tests also search for it
// in the error text, so it proves that a failure names its file.
constexpr const char* kFileName = "data/9/9_9/level_a.str";

// A writer error is reported as a non-fatal failure here and the bytes are still returned, so a
// mistake in a test's text shows up next to whatever the parser then makes of them.
std::vector<uint8_t> BuildStream(const std::string& text) {
  std::string error;
  std::vector<uint8_t> bytes = kestrel::tools::BuildLevelStreamFromText(text, &error);
  EXPECT_EQ(error, "");
  return bytes;
}

// Names the tests use, for readable logs.
std::string NameOf(uint32_t id) {
  // Ids are one-way hashes, so the lookup hashes every candidate until one matches. A name missing
  // from the table is logged in hex, so an expected log that uses a new resource or field name
  // needs that name added here.
  static const char* const names[] = {"R1",    "R2",   "R3",     "Width", "Height", "Mystery",
                                      "Blob",  "Label", "Odd",   "After", "Big",    "Filler",
                                      "Split", "Proj",  "Nums"};
  for (const char* name : names) {
    if (RM::CreateID(name).GetValue() == id) return name;
  }
  // The hex form takes 2 + 8 characters and a terminator, 11 of the 16 bytes.
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", id);
  return text;
}

// A memory stream whose reads can be held pending, made to fail, or watched.
class ScriptedSource : public RM::MemoryStreamSource {
 public:
  explicit ScriptedSource(const std::vector<uint8_t>& bytes)
      : MemoryStreamSource(bytes.data(), static_cast<int32_t>(bytes.size()), kFileName) {}

  // The hold and failure settings are latched here, as the read is posted. Changing holdReads or
  // failRead afterwards affects later reads and not the one in flight.
  uint32_t PostRead(int32_t offset, void* destination, int32_t length) override {
    // A nonzero m_operation counts as a read still in flight. The overlap is counted rather than
    // asserted, and Parse checks that the count stayed 0.
    if (m_operation != 0) ++postedWhileInFlight;
    // The count is taken before the base class posts this read, so it serves as the read's own
    // index: failRead 0 picks the first read, 1 the second, and the default -1 picks none.
    failing_ = GetReadCount() == failRead;
    held_ = holdReads;
    return MemoryStreamSource::PostRead(offset, destination, length);
  }
  // The hold is tested before the failure, so a read that is both held and set to fail reports 0,
  // still in progress, until Release. Other operation numbers go straight to the base class.
  int32_t Status(uint32_t operation) override {
    if (operation == m_operation && held_) return 0;
    if (operation == m_operation && failing_) return failStatus;
    return MemoryStreamSource::Status(operation);
  }
  // Counts the call before passing it on, which lets a test see that Terminate dealt with a
  // pending read.
  void Abandon(uint32_t operation) override {
    ++abandoned;
    MemoryStreamSource::Abandon(operation);
  }
  // Lets the current read finish but leaves holdReads as it is, so a later read would be held
  // again unless the test clears that too.
  void Release() { held_ = false; }

  bool holdReads = false;
  int failRead = -1;  // index of the read (from 0) that ends with failStatus
  int32_t failStatus = -2;
  int postedWhileInFlight = 0;
  int abandoned = 0;

 private:
  bool held_ = false;
  bool failing_ = false;
};

// Logs every call it receives.
class Recorder : public RM::Handler {
 public:
  // The call is logged even when the resource is refused, so a refused resource leaves a
  // BeginResource entry with no EndResource after it.
  bool BeginResource(const RM::Id&, int resource) override {
    Log("BeginResource " + NameOf(static_cast<uint32_t>(resource)));
    return refuse != static_cast<uint32_t>(resource);
  }
  // Counts down one refusal per call and logs the refused calls as well: holdBeginData 3 gives
  // four BeginData entries, three answered false and the last true.
  bool BeginData(const RM::Id&, int, int size) override {
    Log("BeginData " + std::to_string(size));
    if (holdBeginData > 0) {
      --holdBeginData;
      return false;
    }
    return true;
  }
  // The request is logged before it is refused. The buffer belongs to the recorder and is reused,
  // so a second allocating field would overwrite the first one's data.
  void* Allocate(const RM::Id&, int, int size) override {
    Log("Allocate " + std::to_string(size));
    if (!giveMemory) return nullptr;
    memory.assign(static_cast<size_t>(size), 0);
    return memory.data();
  }
  bool ProcessData(const RM::Id&, int, const RM::ProcessParams& p) override {
    Log("Data " + std::to_string(p.size) + " " + std::to_string(p.delivered) + " " +
        std::to_string(p.remaining));
    // Tests look at the sizes in these copies after the parse. The data pointer in them is not
    // followed later; the bytes are copied below, while the call lasts.
    chunks.push_back(p);
    // With an allocating handler the data ends up in the memory given by Allocate, so copying it
    // here would only duplicate it. Tests compare memory in that case and bulk otherwise.
    if (!allocating) bulk.insert(bulk.end(), p.data, p.data + p.size);
    // Counting from -1 moves away from 0, so by default no chunk is refused. Starting at 1, the
    // first chunk brings the count to 0 and the answer is false.
    return --acceptChunks != 0;
  }
  void EndData(const RM::Id&, int) override { Log("EndData"); }
  // Copies the bytes out during the call. A field under 4 bytes pushes -1 into ints, which keeps
  // ints and fieldBytes at the same index for the same field.
  void ProcessField(const RM::Id&, int, const RM::Field& field) override {
    Log("Field " + NameOf(field.GetID()));
    fieldBytes.push_back(std::vector<uint8_t>(field.GetBytes(), field.GetBytes() + field.GetSize()));
    ints.push_back(field.GetSize() >= 4 ? field.GetInt32(0) : -1);
  }
  void EndResource(const RM::Id&, int resource) override {
    Log("EndResource " + NameOf(static_cast<uint32_t>(resource)));
  }
  bool DoesAllocate() const override { return allocating; }
  // Checks the reserved value on every notification, so each test using a Recorder covers it
  // without saying so.
  void Notify(const RM::Id& type, const RM::NotifyParams& params) override {
    Log("Notify " + std::to_string(params.count));
    EXPECT_EQ(params.reserved, -1);
    notifiedTypes.push_back(type.GetValue());
  }

  void Log(const std::string& line) { log.push_back(line); }
  // Hands over the log and leaves an empty one, so the next comparison sees only calls made since
  // this one.
  std::vector<std::string> TakeLog() { return std::exchange(log, {}); }

  std::vector<std::string> log;
  std::vector<uint32_t> notifiedTypes;
  std::vector<std::vector<uint8_t>> fieldBytes;
  std::vector<int32_t> ints;
  std::vector<RM::ProcessParams> chunks;
  std::vector<uint8_t> bulk;
  std::vector<uint8_t> memory;
  uint32_t refuse = 0;      // resource id refused by BeginResource
  int holdBeginData = 0;    // BeginData answers false this many times first
  bool allocating = false;
  bool giveMemory = true;
  int acceptChunks = -1;    // ProcessData answers false at this chunk (from 1)
};

// Registers handlers for the test's types and leaves the registry as it found it.
class LevelStream : public testing::Test {
 protected:
  // Handler registration is global to the process. With the default handler cleared, a type
  // without a handler is skipped unless the test registers a default of its own.
  void SetUp() override {
    savedDefault_ = RM::GetDefaultHandler();
    RM::RegisterDefault(nullptr);
  }
  // The list may hold handlers that a test has already unregistered, or that were registered only
  // as the default, so Unregister has to accept a handler it does not find.
  void TearDown() override {
    for (RM::Handler* handler : registered_) RM::Unregister(handler);
    RM::RegisterDefault(savedDefault_);
  }
  void Register(RM::Handler& handler, const char* type) {
    RM::Register(&handler, RM::Id(type));
    registered_.push_back(&handler);
  }

  // Calls ReadStream until the stream completes or fails; returns the number of calls.
  static int Run(RM::StreamInstance& stream, int limit = 1000000) {
    // The limit keeps a stream that stops advancing from hanging the test run. A return value
    // equal to the limit means the stream did not end in fewer calls.
    int calls = 0;
    while (!RM::IsComplete(stream) && !RM::IsFailed(stream) && calls < limit) {
      RM::ReadStream(stream);
      ++calls;
    }
    return calls;
  }

  // Parses the whole stream; returns the calls it took, -1 when it did not complete.
  int Parse(const std::vector<uint8_t>& bytes) {
    // Runs a parse that is expected to succeed. Every call makes a new source and stream, so the
    // same bytes can be parsed again with other handlers registered.
    ScriptedSource source(bytes);
    RM::StreamInstance& stream = RM::ProcessStream(source);
    const int calls = Run(stream);
    // The outcome is saved and the error text read before Terminate, because the stream may not be
    // used after it.
    const bool complete = RM::IsComplete(stream);
    EXPECT_FALSE(RM::IsFailed(stream)) << RM::GetError(stream);
    EXPECT_EQ(source.postedWhileInFlight, 0);
    RM::Terminate(stream);
    return complete ? calls : -1;
  }

  RM::Handler* savedDefault_ = nullptr;
  std::vector<RM::Handler*> registered_;
};

using Log = std::vector<std::string>;

TEST_F(LevelStream, IdsAreTheCaseSensitiveCrcOfTheName) {
  // This is the standard CRC-32 of "abc". A change of polynomial, of bit order or of the final
  // inversion would change it.
  EXPECT_EQ(RM::Id("abc").GetValue(), 0x352441C2u);
  EXPECT_NE(RM::Id("abc"), RM::Id("ABC"));
  EXPECT_EQ(RM::CreateID("").GetValue(), 0u);
  EXPECT_EQ(RM::CreateID("none").GetValue(), RM::kIdOfNone);
  // The writer computes ids with code of its own. If the two ever disagreed, streams built for
  // these tests would name types and fields that the reader does not recognise.
  EXPECT_EQ(kestrel::tools::LevelStreamId("FileTypeXML"), RM::Id("FileTypeXML").GetValue());
}

TEST_F(LevelStream, EachCallParsesAtMostOneRecord) {
  Recorder handler;
  Register(handler, "PaceType");
  const std::vector<uint8_t> bytes = BuildStream(R"(
    type PaceType
    resource R1 PaceType
      field Width 0 i:7
      field Blob 9 x:0102030405
      field Height 0 i:9
  )");
  ScriptedSource source(bytes);
  RM::StreamInstance& stream = RM::ProcessStream(source);
  // The index is the call number. An empty entry is a call that only took a header or asked for
  // more bytes, so the table pins the pacing as well as the order of handler calls.
  const std::vector<Log> perCall = {
      {},                                  // the stream header
      {},                                  // asks for the type entry
      {"Notify 1"},                        // the type entry; asks for the resource header
      {"BeginResource R1"},                // the resource header
      {},                                  // Width's header
      {"Field Width"},                     // Width
      {},                                  // Blob's header
      {"BeginData 5"},                     // asks for the data
      {"Data 5 5 0", "EndData"},           // the data; skips the 3 pad bytes
      {},                                  // asks for the next field header
      {},                                  // Height's header
      {"Field Height", "EndResource R1"},  // Height, then the end of the stream
  };
  for (size_t call = 0; call < perCall.size(); ++call) {
    // Checked before each call, so the stream may not complete before the twelfth and last one.
    // Stopping at once also avoids a run of mismatches after the first wrong step.
    ASSERT_FALSE(RM::IsComplete(stream)) << "call " << call;
    RM::ReadStream(stream);
    // Taking the log empties it, so each entry is compared with the calls of one ReadStream alone.
    EXPECT_EQ(handler.TakeLog(), perCall[call]) << "call " << call;
  }
  EXPECT_TRUE(RM::IsComplete(stream));
  EXPECT_FALSE(RM::IsFailed(stream));
  RM::ReadStream(stream);  // further calls change nothing
  EXPECT_TRUE(RM::IsComplete(stream));
  EXPECT_EQ(handler.TakeLog(), Log{});
  EXPECT_EQ(handler.ints, (std::vector<int32_t>{7, 9}));
  RM::Terminate(stream);
}

TEST_F(LevelStream, ZeroTypeEntriesCompleteOnTheSecondCallAfterTheFirstRead) {
  const std::vector<uint8_t> bytes = BuildStream("");
  ScriptedSource source(bytes);
  // Has to be set before the stream exists, because the source latches the hold when a read is
  // posted.
  source.holdReads = true;
  RM::StreamInstance& stream = RM::ProcessStream(source);
  for (int i = 0; i < 3; ++i) {  // the read is still in progress
    RM::ReadStream(stream);
    EXPECT_EQ(stream.GetState(), RM::StreamInstance::kStateCreated);
  }
  source.Release();
  RM::ReadStream(stream);  // takes the header
  EXPECT_FALSE(RM::IsComplete(stream));
  RM::ReadStream(stream);
  EXPECT_TRUE(RM::IsComplete(stream));
  RM::Terminate(stream);
}

TEST_F(LevelStream, BeginDataFalseHoldsTheStreamForOneCallEach) {
  const std::string text = R"(
    resource R1 HoldType
      field Blob 9 x:AABBCCDD
  )";
  Recorder prompt;
  Register(prompt, "HoldType");
  // The call count of an undisturbed parse is measured rather than written down, so this test
  // depends only on the difference that the holds make.
  const int baseline = Parse(BuildStream(text));
  // The first handler registered for a type wins, so without this the second parse would go to
  // prompt again and holding would hear nothing.
  RM::Unregister(&prompt);

  Recorder holding;
  holding.holdBeginData = 3;
  Register(holding, "HoldType");
  // Three refusals cost exactly three more calls: a refused BeginData uses up its ReadStream call
  // and is asked again in the next one.
  EXPECT_EQ(Parse(BuildStream(text)), baseline + 3);
  EXPECT_EQ(holding.log, (Log{"Notify 1", "BeginResource R1", "BeginData 4", "BeginData 4",
                              "BeginData 4", "BeginData 4", "Data 4 4 0", "EndData",
                              "EndResource R1"}));
}

TEST_F(LevelStream, OnlyBulkDataIsPadded) {
  Recorder handler;
  Register(handler, "PadType");
  const std::vector<uint8_t> bytes = BuildStream(R"(
    resource R1 PadType
      field Blob 9 x:0102030405
      field Odd 1 x:414243
      field After 0 i:77
  )");
  // header 24, entry 8, resource 20, bulk 12 + 5 + 3 pad, odd 12 + 3, After 12 + 4
  ASSERT_EQ(bytes.size(), 24u + 8 + 20 + 20 + 15 + 16);
  // Odd's 3 bytes end at offset 87 and After's header starts right there. A reader that padded Odd
  // would take the header from offset 88 and not find the value 77.
  ASSERT_GT(Parse(bytes), 0);
  EXPECT_EQ(handler.bulk, (std::vector<uint8_t>{1, 2, 3, 4, 5}));
  ASSERT_EQ(handler.fieldBytes.size(), 2u);
  EXPECT_EQ(handler.fieldBytes[0], (std::vector<uint8_t>{0x41, 0x42, 0x43}));
  EXPECT_EQ(handler.ints[1], 77);
}

TEST_F(LevelStream, FirstRegistrationOfATypeWins) {
  Recorder first;
  Recorder second;
  Register(first, "TwiceType");
  // Calls the registry directly to see its answer: a second handler for a type is accepted and
  // returns true, though it receives nothing while the first is registered.
  EXPECT_TRUE(RM::Register(&second, RM::Id("TwiceType")));
  registered_.push_back(&second);
  ASSERT_GT(Parse(BuildStream("resource R1 TwiceType\n field Width 0 i:1\n")), 0);
  EXPECT_EQ(first.log, (Log{"Notify 1", "BeginResource R1", "Field Width", "EndResource R1"}));
  EXPECT_EQ(second.log, Log{});
}

// A handler that knows two of its fields and reports the others.
class WidthHeightHandler : public RM::Handler {
 public:
  // The parser passes on fields whatever their id, so recognising them is the handler's job. An id
  // that matches nothing needs no special return value for parsing to go on.
  void ProcessField(const RM::Id&, int, const RM::Field& field) override {
    if (field.GetID() == RM::Id("Width").GetValue()) {
      width = field.GetInt32(0);
    } else if (field.GetID() == RM::Id("Height").GetValue()) {
      height = field.GetInt32(0);
    } else {
      unknown.push_back(field.GetID());
    }
  }
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> unknown;
};

// Mystery carries 12 bytes that the handler does not read. Height arriving as 448 shows that the
// parser moves on by the field's size, not by what the handler used.
TEST_F(LevelStream, FieldWithUnknownIdIsSkipped) {
  WidthHeightHandler handler;
  Register(handler, "BoxType");
  ASSERT_GT(Parse(BuildStream(R"(
    resource R1 BoxType
      field Width 0 i:640
      field Mystery 4 i:1 i:2 i:3
      field Height 0 i:448
  )")), 0);
  EXPECT_EQ(handler.width, 640);
  EXPECT_EQ(handler.height, 448);
  EXPECT_EQ(handler.unknown, std::vector<uint32_t>{RM::Id("Mystery").GetValue()});
}

TEST_F(LevelStream, UnhandledTypesCountAndAreSkippedOrGoToTheDefaultHandler) {
  const std::string text = R"(
    type NobodysType
    type KnownType
    resource R1 NobodysType
      field Width 0 i:1
      field Blob 9 x:010203
    resource R2 KnownType
      field Width 0 i:2
  )";
  Recorder known;
  Register(known, "KnownType");
  // First pass, with no default handler: the resource of NobodysType is passed over, its bulk data
  // and pad included, and the next resource is still found.
  ASSERT_GT(Parse(BuildStream(text)), 0);
  EXPECT_EQ(known.log, (Log{"Notify 1", "BeginResource R2", "Field Width", "EndResource R2"}));

  // Drops the first pass's entries, so the last check covers the second pass alone.
  known.TakeLog();
  Recorder fallback;
  RM::RegisterDefault(&fallback);
  registered_.push_back(&fallback);
  ASSERT_GT(Parse(BuildStream(text)), 0);
  EXPECT_EQ(fallback.log, (Log{"Notify 1", "BeginResource R1", "Field Width", "BeginData 3",
                               "Data 3 3 0", "EndData", "EndResource R1"}));
  // The default handler is told the real type id from the stream, which is how one handler can
  // tell several unhandled types apart.
  EXPECT_EQ(fallback.notifiedTypes, std::vector<uint32_t>{RM::Id("NobodysType").GetValue()});
  // After the parse this holds the type that went to the default handler, although a resource of
  // KnownType came later in the stream.
  EXPECT_EQ(RM::g_InternalId.GetValue(), RM::Id("NobodysType").GetValue());
  EXPECT_EQ(known.log, (Log{"Notify 1", "BeginResource R2", "Field Width", "EndResource R2"}));
}

TEST_F(LevelStream, EachTypeEntryIsNotifiedWithItsOwnCount) {
  Recorder handler;
  Register(handler, "SplitType");
  ASSERT_GT(Parse(BuildStream(R"(
    type SplitType 1
    type SplitType 1
    resource R1 SplitType
    resource R2 SplitType
  )")), 0);
  // The two entries give two notifications of 1 and are not added up to one of 2, so a handler
  // that sizes storage from the count must expect more than one notification per type.
  EXPECT_EQ(handler.log, (Log{"Notify 1", "Notify 1", "BeginResource R1", "EndResource R1",
                              "BeginResource R2", "EndResource R2"}));
}

TEST_F(LevelStream, RefusedResourcesAndRefusedBulkDataAreSkipped) {
  Recorder handler;
  handler.refuse = RM::Id("R1").GetValue();
  handler.acceptChunks = 1;  // refuses more after the first chunk
  Register(handler, "PickyType");
  ASSERT_GT(Parse(BuildStream(R"(
    resource R1 PickyType
      field Width 0 i:1
    resource R2 PickyType
      field Big 9 fill:70000:0x5A
      field After 0 i:5
  )")), 0);
  // R1 gives no field and no EndResource. For Big, the first chunk fills a buffer of 32768 and
  // leaves 70000 - 32768 = 37232; after the refusal there is no EndData, but the rest is skipped
  // and After is still delivered.
  EXPECT_EQ(handler.log, (Log{"Notify 2", "BeginResource R1", "BeginResource R2",
                              "BeginData 70000", "Data 32768 32768 37232", "Field After",
                              "EndResource R2"}));
}

// The values repeat only every 251 bytes (0, 7, ... 245, 1, ...). As 32768 is not a multiple of
// 251, a chunk that is dropped, repeated or misplaced by a whole buffer shows up in the
// comparison.
std::vector<uint8_t> PatternBytes(size_t size) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 % 251);
  return bytes;
}

// Two uppercase digits per byte, leading zero kept, as the x: form in the stream text expects: 7
// becomes 07.
std::string Hex(const std::vector<uint8_t>& bytes) {
  std::string text;
  char pair[3];
  for (uint8_t b : bytes) {
    std::snprintf(pair, sizeof pair, "%02X", b);
    text += pair;
  }
  return text;
}

TEST_F(LevelStream, LargeBulkDataArrivesInChunksOfAtMostOneBuffer) {
  // 70001 bytes need at least three buffers of 32768. The size is also one more than a multiple of
  // 4, so 3 pad bytes follow and After checks that they are skipped after the last chunk.
  const std::vector<uint8_t> data = PatternBytes(70001);
  const std::string text = "resource R1 BulkType\n field Big 9 x:" + Hex(data) +
                           "\n field After 0 i:3\n";
  for (const bool allocating : {false, true}) {
    SCOPED_TRACE(allocating ? "allocating handler" : "in place");
    Recorder handler;
    handler.allocating = allocating;
    Register(handler, "BulkType");
    ASSERT_GT(Parse(BuildStream(text)), 0);
    ASSERT_GE(handler.chunks.size(), 3u);
    int32_t delivered = 0;
    for (const RM::ProcessParams& chunk : handler.chunks) {
      EXPECT_GT(chunk.size, 0);
      EXPECT_LE(chunk.size, RM::kStreamBufferSize);
      delivered += chunk.size;
      // The delivered count includes the chunk being handed over, so it equals the running sum
      // after this chunk and reaches 70001 with the last one.
      EXPECT_EQ(chunk.delivered, delivered);
      EXPECT_EQ(chunk.delivered + chunk.remaining, 70001);
    }
    EXPECT_EQ(allocating ? handler.memory : handler.bulk, data);
    EXPECT_EQ(handler.ints, std::vector<int32_t>{3});
    // The handler goes out of scope at the end of each pass, and the next pass registers another
    // for the same type, which would lose to this one if it stayed registered.
    RM::Unregister(&handler);
  }
}

TEST_F(LevelStream, AllocateGivingNothingSkipsTheField) {
  Recorder handler;
  handler.allocating = true;
  handler.giveMemory = false;
  Register(handler, "NoRoomType");
  ASSERT_GT(Parse(BuildStream(R"(
    resource R1 NoRoomType
      field Blob 9 x:0102030405
      field After 0 i:6
  )")), 0);
  // A null from Allocate drops the field without failing the stream: neither Data nor EndData
  // follows, and the 5 bytes and their 3 pad bytes are passed over to reach After.
  EXPECT_EQ(handler.log, (Log{"Notify 1", "BeginResource R1", "BeginData 5", "Allocate 5",
                              "Field After", "EndResource R1"}));
}

TEST_F(LevelStream, AFieldHeaderAcrossTheBufferEndIsReadWhole) {
  Recorder handler;
  Register(handler, "EdgeType");
  // 24 + 8 + 20 + 12 + 32,698 = 32,762: the next field header starts 6 bytes before
  // the end of the first buffer load.
  const std::vector<uint8_t> bytes = BuildStream(R"(
    resource R1 EdgeType
      field Filler 1 fill:32698:0x11
      field Split 0 i:0x12345678
      field After 0 i:9
  )");
  // Split's 12-byte header has 6 bytes in the first load and 6 in the next, so the parser has to
  // keep the first part when it refills. Its value comes out right only if both parts are joined.
  ASSERT_GT(Parse(bytes), 0);
  EXPECT_EQ(handler.log, (Log{"Notify 1", "BeginResource R1", "Field Filler", "Field Split",
                              "Field After", "EndResource R1"}));
  EXPECT_EQ(handler.ints, (std::vector<int32_t>{0x11111111, 0x12345678, 9}));
}

// The 40000 bytes exceed the 32768-byte buffer, and a field of this kind is not delivered in
// chunks as bulk data is. ProcessField is not called for it, but the stream goes on and completes.
TEST_F(LevelStream, AFieldLargerThanTheBufferIsReportedAndSkipped) {
  Recorder handler;
  Register(handler, "HugeType");
  ASSERT_GT(Parse(BuildStream(R"(
    resource R1 HugeType
      field Big 1 fill:40000:0x22
      field After 0 i:4
  )")), 0);
  EXPECT_EQ(handler.log, (Log{"Notify 1", "BeginResource R1", "Field After", "EndResource R1"}));
}

TEST_F(LevelStream, FieldAccessorsReadOnlyInsideTheField) {
  // Uses the accessors inside ProcessField and keeps copies, so the checks after the parse do not
  // depend on the stream's buffer.
  struct Capture : RM::Handler {
    void ProcessField(const RM::Id&, int, const RM::Field& f) override {
      counts.push_back(f.GetCount());
      firsts.push_back(f.GetInt32(0));
      // The first index past the end, asked of every field: 3 for Nums and 1 for the others. The
      // accessor answers 0 instead of reading into the next record.
      pastEnd.push_back(f.GetCRC(f.GetCount()));
      texts.push_back(f.GetString());
      floats.push_back(f.GetFloat32(1));
    }
    std::vector<int> counts;
    std::vector<int32_t> firsts;
    std::vector<uint32_t> pastEnd;
    std::vector<std::string> texts;
    std::vector<float> floats;
  } handler;
  Register(handler, "ViewType");
  ASSERT_GT(Parse(BuildStream(R"(
    resource R1 ViewType
      field Nums 4 i:-5 f:2.5 crc:Width
      field Label 1 "abc"
      field Odd 1 x:414243
      field Width 0
  )")), 0);
  // Nums holds 12 bytes, three 4-byte values. The other fields count as one element whatever their
  // size, even Odd with 3 bytes and Width with none.
  EXPECT_EQ(handler.counts, (std::vector<int>{3, 1, 1, 1}));
  EXPECT_EQ(handler.firsts[0], -5);
  EXPECT_EQ(handler.floats[0], 2.5f);
  EXPECT_EQ(handler.pastEnd, (std::vector<uint32_t>{0, 0, 0, 0}));
  EXPECT_EQ(handler.firsts[3], 0);  // no data at all
  // Text must be terminated inside the field; unterminated text reads as empty.
  EXPECT_EQ(handler.texts[1], "abc");
  EXPECT_EQ(handler.texts[2], "");
  EXPECT_EQ(handler.texts[3], "");
}

TEST_F(LevelStream, BytesRemainingCountDownToZero) {
  Recorder handler;
  Register(handler, "SizeType");
  const std::vector<uint8_t> bytes = BuildStream("resource R1 SizeType\n field Big 9 fill:100000:7\n");
  ScriptedSource source(bytes);
  RM::StreamInstance& stream = RM::ProcessStream(source);
  EXPECT_EQ(RM::GetBytesRemaining(stream), 0);  // the header is not known yet
  RM::ReadStream(stream);
  // Bytes count as gone once they are read into the buffer, not once they are parsed. The stream
  // takes 24 + 8 + 20 + 12 + 100000 = 100064 bytes, so 67296 remain after the first load.
  EXPECT_EQ(RM::GetBytesRemaining(stream), static_cast<int>(bytes.size()) - 32768);
  int previous = RM::GetBytesRemaining(stream);
  while (!RM::IsComplete(stream) && !RM::IsFailed(stream)) {
    RM::ReadStream(stream);
    // Many calls parse from bytes already loaded and leave the number unchanged, so it may stay
    // level but must not rise.
    EXPECT_LE(RM::GetBytesRemaining(stream), previous);
    previous = RM::GetBytesRemaining(stream);
  }
  EXPECT_TRUE(RM::IsComplete(stream));
  EXPECT_EQ(previous, 0);
  RM::Terminate(stream);
}

// ---------------------------------------------------------------------------------
// Damaged streams.

// Offsets in this stream: header 0, type entry 24 (count at 28), R1 header 32 (size at
// 40, field count at 48), Width 52 (size at 60), Blob 68 (size at 76, data 80-84, pad
// 85-87), Label 88 (data 100-103), R2 header 104, its Width 124; 140 bytes in all.
constexpr const char* kDamageBase = R"(
  type DamageType
  resource R1 DamageType
    field Width 0 i:7
    field Blob 9 fill:5:0xAA
    field Label 1 "abc"
  resource R2 DamageType
    field Width 0 i:8
)";

// One way to damage a stream: the text is built, then cut, then patched. A case that does both
// needs a patch offset that still lies inside the cut stream.
struct DamageCase {
  const char* name;
  const char* text;
  int truncateTo;        // -1: keep every byte
  int patchAt;           // -1: no patch
  // Stored big-endian over 4 bytes at patchAt, as the stream's own numbers are.
  uint32_t patchWord;
  const char* expected;  // part of the error
};

// Several numbers sit right at a limit. Bulk data starts at 80 of 140 bytes, so 60 are left and 61
// is the first size refused. After the type entry 108 bytes remain, room for five 20-byte headers:
// 6 resources are refused at once, while 5 pass that check and fail later at a missing header.
const DamageCase kDamageCases[] = {
    {"empty file", kDamageBase, 0, -1, 0, "fewer than the 24-byte stream header"},
    {"inside the header", kDamageBase, 20, -1, 0, "fewer than the 24-byte stream header"},
    {"inside a type entry", kDamageBase, 28, -1, 0, "less than the 32 its header and 1 type entries take"},
    // A cut inside the first resource's header leaves less than a resource takes: the
    // header's counts are refused at once.
    {"inside a resource header", kDamageBase, 40, -1, 0, "announce 2 resources, more than the 8 bytes"},
    // Cuts inside the first resource, with the type entry announcing that one alone (two
    // would not fit the bytes left, and the header's check would refuse them first).
    {"inside a field header", kDamageBase, 60, 28, 1, "inside a field header"},
    {"inside field data", kDamageBase, 66, 28, 1, "inside a field at offset 52"},
    {"inside bulk data", kDamageBase, 82, -1, 0, "gives a size of 5 bytes, more than the 2 left in the stream"},
    {"inside the pad", kDamageBase, 86, -1, 0, "inside the pad after bulk data"},
    {"before the last resource", kDamageBase, 104, -1, 0, "inside a resource header"},
    {"inside the last field", kDamageBase, 136, -1, 0, "inside a field"},
    {"negative type entry count", kDamageBase, -1, 20, 0xFFFFFFFF, "negative number of type"},
    {"negative resource count", kDamageBase, -1, 28, 0x80000000, "negative resource count"},
    {"more resources than present", kDamageBase, -1, 28, 5, "inside a resource header"},
    {"negative field count", kDamageBase, -1, 48, 0xFFFFFFFE, "negative number of fields"},
    {"more fields than present", kDamageBase, -1, 48, 10, "the file ends"},
    {"bulk size beyond any stream", kDamageBase, -1, 76, 0x80000000, "gives a size of"},
    {"bulk size beyond the stream", kDamageBase, -1, 76, 61, "more than the 60 left in the stream"},
    {"total size other than the file's", kDamageBase, -1, 8, 1000,
     "total size of 1000 bytes, but the file holds 140: it is not a level stream"},
    {"total size below the header and type entries", kDamageBase, -1, 8, 31,
     "less than the 32 its header and 1 type entries take"},
    {"type entries announcing more than a stream holds", "type A 2147483647\ntype B 1\n", -1, -1, 0,
     "type entry 1 (type 0x"},
    {"type entries announcing more than the bytes hold", kDamageBase, -1, 28, 6,
     "announce 6 resources, more than the 108 bytes after the header and type entries hold"},
    {"field size beyond the file", kDamageBase, -1, 60, 0x7FFFFFF0, "inside an oversized field"},
    {"skipped resource smaller than its header", "resource R1 Unhandled size=8\n", -1, -1, 0,
     "less than its 20-byte header"},
    {"skipped resource beyond the file", "resource R1 Unhandled size=100000\n", -1, -1, 0,
     "inside a skipped resource"},
    {"skip beyond the file from a full buffer",
     "resource R1 Unhandled size=0x1000000\n field Big 1 fill:40000:1\n", -1, -1, 0,
     "inside a skipped resource"},
};

TEST_F(LevelStream, DamagedStreamsEndFailedNeverComplete) {
  Recorder handler;
  Register(handler, "DamageType");
  for (const DamageCase& c : kDamageCases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = BuildStream(c.text);
    if (c.truncateTo >= 0) {
      ASSERT_LT(static_cast<size_t>(c.truncateTo), bytes.size());
      // The total size is the word at offset 8, so it can be rewritten only if at least 12 bytes
      // are left. Without the rewrite, a cut would be reported as a wrong total size instead of
      // where it lies.
      bytes.resize(static_cast<size_t>(c.truncateTo));
      // The header claims what is left, so that the cut is found where it lies.
      if (bytes.size() >= 12) kestrel::StoreBE32(bytes.data() + 8, static_cast<uint32_t>(bytes.size()));
    }
    // Runs after the cut and its size rewrite, so a patched word is what the parser finds.
    if (c.patchAt >= 0) kestrel::StoreBE32(bytes.data() + c.patchAt, c.patchWord);
    ScriptedSource source(bytes);
    RM::StreamInstance& stream = RM::ProcessStream(source);
    // A damaged stream has to reach an end by itself; one that kept waiting for bytes would use up
    // the limit and fail here.
    EXPECT_LT(Run(stream, 10000), 10000);
    EXPECT_TRUE(RM::IsFailed(stream));
    EXPECT_FALSE(RM::IsComplete(stream));
    EXPECT_NE(std::string(RM::GetError(stream)).find(kFileName), std::string::npos);
    EXPECT_NE(std::string(RM::GetError(stream)).find(c.expected), std::string::npos)
        << RM::GetError(stream);
    // A failure is final: a further call must neither resume the parse nor let the stream pass for
    // complete.
    RM::ReadStream(stream);  // stays failed
    EXPECT_FALSE(RM::IsComplete(stream));
    RM::Terminate(stream);
  }
}

// Every resource takes at least its 20-byte header, so the header's counts are held
// to what the stream's bytes can hold before any handler is told of one: a short
// stream never makes a handler size an array for millions of records.
TEST_F(LevelStream, TypeEntryCountsBeyondTheStreamAreRefusedBeforeAnyHandlerHearsThem) {
  Recorder handler;
  Register(handler, "CountType");
  // In the second case the first entry's 2 resources fit and the 1000 of the next do not. The
  // error has to name entry 2, and CountType's handler must not have been notified.
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"type CountType 3500000\n", "type entry 1 (type 0x"},
      {"type Other 2\ntype CountType 1000\nresource A Other\nresource B Other\n", "type entry 2 (type 0x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // One handler serves both cases, so what it recorded is cleared before each.
    handler.TakeLog();
    handler.notifiedTypes.clear();
    const std::vector<uint8_t> bytes = BuildStream(c.text);
    ScriptedSource source(bytes);
    RM::StreamInstance& stream = RM::ProcessStream(source);
    Run(stream);
    EXPECT_TRUE(RM::IsFailed(stream));
    const std::string error = RM::GetError(stream);
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    EXPECT_NE(error.find("resources, more than the"), std::string::npos) << error;
    EXPECT_TRUE(handler.notifiedTypes.empty());
    RM::Terminate(stream);
  }
}

TEST_F(LevelStream, AFailedOrCancelledReadEndsTheStreamAsFailed) {
  Recorder handler;
  Register(handler, "ReadType");
  // The field is larger than one buffer, so the parse needs a second read and the case with index
  // 1 has a read to fail.
  const std::vector<uint8_t> bytes = BuildStream("resource R1 ReadType\n field Big 9 fill:50000:1\n");
  const struct {
    int read;
    int32_t status;
    const char* expected;
  } cases[] = {{0, -2, "failed"}, {1, -2, "failed"}, {0, -1, "was cancelled"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    ScriptedSource source(bytes);
    // Set before the stream is created, because the source compares the read's index at the moment
    // the read is posted.
    source.failRead = c.read;
    source.failStatus = c.status;
    RM::StreamInstance& stream = RM::ProcessStream(source);
    Run(stream);
    EXPECT_TRUE(RM::IsFailed(stream));
    EXPECT_FALSE(RM::IsComplete(stream));
    EXPECT_NE(std::string(RM::GetError(stream)).find(c.expected), std::string::npos)
        << RM::GetError(stream);
    RM::Terminate(stream);
  }
}

TEST_F(LevelStream, AnUnopenedFileIsAFailedStreamNamingTheFile) {
  // A null file still gives a stream that can be polled and must be terminated, so a caller can
  // treat a missing file like any other failed stream.
  RM::StreamInstance& stream = RM::ProcessStream(nullptr, 0, kFileName);
  RM::ReadStream(stream);
  EXPECT_TRUE(RM::IsFailed(stream));
  EXPECT_FALSE(RM::IsComplete(stream));
  EXPECT_EQ(std::string(RM::GetError(stream)),
            std::string("level stream ") + kFileName + ": the file could not be opened");
  RM::Terminate(stream);

  // The sentinel (no memory) has failed too and is never freed.
  EXPECT_TRUE(RM::IsFailed(RM::g_SentinelInstance));
  EXPECT_FALSE(RM::IsComplete(RM::g_SentinelInstance));
  RM::ReadStream(RM::g_SentinelInstance);
  RM::Terminate(RM::g_SentinelInstance);
  EXPECT_FALSE(RM::IsComplete(RM::g_SentinelInstance));
}

TEST_F(LevelStream, TerminateWithAReadInFlightAbandonsItFirst) {
  const std::vector<uint8_t> bytes = BuildStream("");
  ScriptedSource source(bytes);
  source.holdReads = true;
  RM::StreamInstance& stream = RM::ProcessStream(source);
  RM::ReadStream(stream);
  RM::Terminate(stream);
  // The held read would not finish by itself. One Abandon shows that Terminate passed the pending
  // operation back to the source, and did so once.
  EXPECT_EQ(source.abandoned, 1);
}

// ---------------------------------------------------------------------------------
// Through the file system: reads run on the disc-reading thread while the test polls
// from the main thread, as the level load does.

class LevelStreamFile : public LevelStream {
 protected:
  // Opens the file, parses it to its end and closes it. Returns the stream's error
  // ("" when it completed).
  std::string ParseFile(const char* path) {
    // Stays null when the open fails, which ProcessStream accepts and reports as a file that could
    // not be opened.
    HANDLE_def* file = nullptr;
    FILESYS_opensync(path, FILESYS_MODE_READ, 100, &file);
    RM::StreamInstance& stream = RM::ProcessStream(file, 0, path);
    int calls = 0;
    while (!RM::IsComplete(stream) && !RM::IsFailed(stream) && calls++ < 100000) {
      RM::ReadStream(stream);
      THREAD_yield(1);  // lets the (virtual) clock and the reader move on
    }
    // Exactly one of the two must hold. This also catches a loop that ran into its limit, where
    // both are false.
    EXPECT_NE(RM::IsComplete(stream), RM::IsFailed(stream));
    // Copied into a string before Terminate, after which the stream's own text may not be used.
    const std::string error = RM::GetError(stream);
    RM::Terminate(stream);
    // The stream is terminated before its file is closed, so no read is left using the handle.
    // Terminate does not close the file; that stays with the code that opened it.
    if (file != nullptr) FILESYS_closesync(file, 100);
    return error;
  }

  kestrel::test::TestDisc disc_;
};

TEST_F(LevelStreamFile, AStreamOnTheDiscParsesAsFromMemory) {
  const std::string text = "resource R1 DiscType\n field Big 9 fill:70000:0x21\n"
                           " field After 0 i:12\n";
  Recorder fromMemory;
  Register(fromMemory, "DiscType");
  ASSERT_GT(Parse(BuildStream(text)), 0);
  // Frees the type for fromDisc, since the first handler registered would otherwise get the second
  // parse as well.
  RM::Unregister(&fromMemory);

  Recorder fromDisc;
  Register(fromDisc, "DiscType");
  disc_.Write("data/1/1_1/level_a.str", BuildStream(text));
  EXPECT_EQ(ParseFile("data/1/1_1/level_a.str"), "");
  // The same text gives the same calls in the same order, however many polls the disc reads took;
  // the polls themselves are not compared.
  EXPECT_EQ(fromDisc.log, fromMemory.log);
  EXPECT_EQ(fromDisc.bulk, fromMemory.bulk);
}

TEST_F(LevelStreamFile, DiscFaultsEndTheStreamAsFailedNamingTheFile) {
  Recorder handler;
  Register(handler, "DiscType");
  disc_.Write("data/1/1_1/level_a.str",
              BuildStream("resource R1 DiscType\n field Big 9 fill:70000:0x21\n"));
  // Set after the file is written and just before it is parsed, so the one fault is met inside
  // ParseFile.
  DVDFailNextReadsForTest(1);
  EXPECT_NE(ParseFile("data/1/1_1/level_a.str").find("level_a.str: the read of"),
            std::string::npos);

  // A skipped last resource that runs past the end of the file: the file system gives
  // nothing for a read there, which must not pass for the end of the stream.
  disc_.Write("data/1/1_1/level_b.str",
              BuildStream("resource R1 Unhandled size=0x1000000\n field Big 1 fill:40000:1\n"));
  // The resource claims 0x1000000 bytes, about 16 million, while the file holds little more than
  // 40000, so the skip runs far past its end and must be reported as damage.
  EXPECT_NE(ParseFile("data/1/1_1/level_b.str").find("inside a skipped resource"),
            std::string::npos);

  EXPECT_EQ(ParseFile("data/1/1_1/missing.str"),
            "level stream data/1/1_1/missing.str: the file could not be opened");
}

}  // namespace
