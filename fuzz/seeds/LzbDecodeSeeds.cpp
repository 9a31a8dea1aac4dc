// Seeds of LzbDecode_fuzz: encoder blocks of text, records, runs and far repeats in
// each header form, and hand-laid blocks with one command of each kind.

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "fuzz/seeds/SeedMaker.h"
#include "tools/writers/LzbEncoder.h"

namespace {

using kestrel::tools::LzbCommandWriter;

void Write(const std::string& folder, const std::string& name, const std::vector<uint8_t>& b) {
  kestrel::fuzz::WriteSeed(folder, name, b.data(), b.size());
}

void MakeLzbDecodeSeeds(const std::string& folder) {
  const std::string text = "abcabcabcabc level_a.str level_a.str shape_ shape_ shape_";
  std::vector<uint8_t> records;
  // Only bytes 2 and 3 change from record to record, holding i with the high byte first: i = 300
  // gives 01 2C. The rest repeats every 8 bytes, over 4800 bytes in all.
  for (uint32_t i = 0; i < 600; ++i) {
    const uint8_t record[8] = {0, 0, static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i),
                               0x42, 0xC8, 0, 0};
    records.insert(records.end(), record, record + 8);
  }
  std::vector<uint8_t> runs(3000, 0x20);
  // The fixed seed gives the same bytes on each run, so the seed file doesn't change between
  // builds of the corpus.
  std::mt19937 random(11);
  std::vector<uint8_t> far(20000);
  for (uint8_t& b : far) b = static_cast<uint8_t>(random());
  far.insert(far.end(), far.begin(), far.begin() + 2000);

  const std::vector<uint8_t> textBytes(text.begin(), text.end());
  const uint8_t forms[] = {0x10, 0x11, 0x90, 0x91};
  // The same text and records are encoded under each header byte, which also ends the seed's name,
  // as in text_10 and records_91. The runs and far blocks use the encoder's default form.
  for (uint8_t form : forms) {
    char suffix[8];
    std::snprintf(suffix, sizeof suffix, "_%02x", form);
    Write(folder, std::string("text") + suffix, kestrel::tools::LzbEncode(textBytes.data(), textBytes.size(),
                                                             form, 77));
    Write(folder, std::string("records") + suffix,
          kestrel::tools::LzbEncode(records.data(), records.size(), form));
  }
  Write(folder, "runs", kestrel::tools::LzbEncode(runs.data(), runs.size()));
  Write(folder, "far", kestrel::tools::LzbEncode(far.data(), far.size()));

  // One command of each kind after 8 literals.
  const uint8_t literals[8] = {'k', 'e', 's', 't', 'r', 'e', 'l', '!'};
  // The commands go into the block in the order of these calls, and End must come last. Each copy
  // command first emits the given number of literals, then its copied length.
  LzbCommandWriter writer;
  writer.Run(literals, 8);
  writer.Short(literals, 1, 10, 1);
  writer.Medium(literals, 2, 20, 8);
  writer.Long(literals, 3, 300, 30);
  writer.End(literals, 3);
  // The size passed here is the decoded total and has to follow any change to the calls above: 8
  // from Run, 1 + 10 from Short, 2 + 20 from Medium, 3 + 300 from Long and 3 from End, 347 bytes
  // in all.
  Write(folder, "commands", writer.Block(0x10, 8 + 11 + 22 + 303 + 3));
}

}  // namespace

KESTREL_FUZZ_SEEDS(g_lzbDecodeSeeds, "LzbDecode", MakeLzbDecodeSeeds);
