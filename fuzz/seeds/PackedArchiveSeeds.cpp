// Seeds of PackedArchive_fuzz: archives with every storage method, several groups,
// nameless and data-less entries, and members long enough for references and runs.

#include <string>
#include <vector>

#include "fuzz/seeds/SeedMaker.h"
#include "tools/writers/PackedArchiveWriter.h"

namespace {

using kestrel::tools::PackedArchiveGroup;
using kestrel::tools::RezStorage;

// Builds archives from numbered groups of entries and stores each archive as a seed. Text and
// Phrases supply the contents, and Write passes the groups to the archive builder and saves the
// bytes. Groups the builder refuses leave no file.
std::vector<uint8_t> Text(const std::string& text) { return {text.begin(), text.end()}; }

// Mixes repeating and varying bytes: of every 97, the first 40 come from the phrase and the other
// 57 are the low byte of i * 7, so i = 40 gives 280 - 256 = 24. The phrase is indexed by i and not
// by the place in the run: its 27 letters and spaces, without the ending zero, put the second
// run's start at 97 % 27 = 16, the first i of "collision".
std::vector<uint8_t> Phrases(size_t size) {
  static const char kPhrase[] = "compartment collision bank ";
  std::vector<uint8_t> out;
  for (size_t i = 0; i < size; ++i) {
    out.push_back(i % 97 < 40 ? static_cast<uint8_t>(kPhrase[i % (sizeof kPhrase - 1)])
                              : static_cast<uint8_t>(i * 7));
  }
  return out;
}

void Write(const std::string& folder, const char* name, const std::vector<PackedArchiveGroup>& groups) {
  std::vector<uint8_t> bytes;
  std::string error;
  if (kestrel::tools::BuildPackedArchive(groups, &bytes, &error)) {
    kestrel::fuzz::WriteSeed(folder, name, bytes.data(), bytes.size());
  }
}

void MakePackedArchiveSeeds(const std::string& folder) {
  Write(folder, "one_group", {{1,
                               {{"comp_stream_data.xml", RezStorage::kPlain, Text("<data/>")},
                                {"level.col", RezStorage::kLZSS, Phrases(600)},
                                {"bank.anim", RezStorage::kRLE, Phrases(500)}}}});
  // The first two entries are one long run each, 300 zeros and 400 times 0x41. The last has no
  // bytes and passes false for a field that the other entries leave at its default.
  Write(folder, "groups", {{1, {{"a.bin", RezStorage::kLZSS, std::vector<uint8_t>(300, 0)}}},
                           {20,
                            {{"", RezStorage::kRLE, std::vector<uint8_t>(400, 0x41)},
                             {"raw.bin", RezStorage::kNoDecoder, Text("raw")},
                             {"none.bin", RezStorage::kPlain, {}, false}}}});
  Write(folder, "empty", {});
}

}  // namespace

KESTREL_FUZZ_SEEDS(g_packedArchiveSeeds, "PackedArchive", MakePackedArchiveSeeds);
