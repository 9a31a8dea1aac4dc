// Seeds of BigDirectory_fuzz: small archives in both header forms and each width,
// with and without a trailer.

#include <string>
#include <vector>

#include "fuzz/seeds/SeedMaker.h"
#include "tools/writers/BigWriter.h"

namespace {

using kestrel::tools::BigForm;
using kestrel::tools::BigLayout;
using kestrel::tools::BigMember;

void MakeBigDirectorySeeds(const std::string& folder) {
  // The names mix a backslash, a slash and upper case, and the last member has no bytes, so each
  // archive also covers an empty member.
  const std::vector<BigMember> members = {
      {"data\\level1.str", {'L', 'E', 'V'}},
      {"Fonts/Main.fnt", {'F', 'N', 'T', '!'}},
      {"readme", {}},
  };
  struct Seed {
    const char* name;
    BigForm form;
    char width;
    bool trailer;
  };
  // The Big form is tried with all four width characters, while C0FB keeps 'F' and varies the
  // trailer.
  const Seed seeds[] = {
      {"big_f", BigForm::Big, 'F', false}, {"big_8", BigForm::Big, '8', false},
      {"big_3", BigForm::Big, '3', true},  {"big_1", BigForm::Big, '1', false},
      {"c0fb", BigForm::C0FB, 'F', false}, {"c0fb_trailer", BigForm::C0FB, 'F', true},
  };
  for (const Seed& s : seeds) {
    BigLayout layout;
    layout.form = s.form;
    layout.widthCharacter = s.width;
    layout.trailer = s.trailer;
    // Both values are set for every seed, though the trailer flag is on only for big_3 and
    // c0fb_trailer.
    layout.trailerNumber = 231;
    layout.trailerValue = 0x12340000;
    std::vector<uint8_t> archive;
    std::string error;
    // An archive the writer refuses leaves out its own seed alone.
    if (kestrel::tools::WriteBigArchive(members, layout, archive, error)) {
      kestrel::fuzz::WriteSeed(folder, s.name, archive.data(), archive.size());
    }
  }
}

}  // namespace

KESTREL_FUZZ_SEEDS(g_bigDirectorySeeds, "BigDirectory", MakeBigDirectorySeeds);
