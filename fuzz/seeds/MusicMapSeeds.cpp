// Seeds of MusicMap_fuzz: the demo level's music map from its source, and a map whose
// events run every kind of action inside nested blocks.

#include <string>
#include <vector>

#include "fuzz/seeds/SeedMaker.h"
#include "tools/writers/MusicMapWriter.h"
#include "tools/writers/PackFiles.h"

namespace {

// Builds music source text and keeps only the resulting map as a seed; the rest of the build is
// not written. MakeMusicMapSeeds feeds it the demo level's source file and a text held in the
// code. The two are independent: if the demo source cannot be read or built, the "actions" seed is
// still tried.
void WriteMusicSeed(const std::string& folder, const std::string& name, const std::string& source) {
  kestrel::tools::MusicBuild build;
  std::string error;
  if (kestrel::tools::BuildMusic(source, build, error)) {
    kestrel::fuzz::WriteSeed(folder, name, build.map.data(), build.map.size());
  }
}

void MakeMusicMapSeeds(const std::string& folder) {
  std::string text;
  const std::string source = std::string(KESTREL_SOURCE_DIR) + "/demo/data/2/2_1/sound/music.txt";
  if (kestrel::tools::ReadTextFile("music", source.c_str(), text)) WriteMusicSeed(folder, "demo", text);
  // Node n's two branch ranges meet without a gap or overlap, 60 going to r and 61 to x. The
  // branches of r and t lead back to n, and x gets there through t. In event 1 the if block sits
  // inside the while block, so the first end closes the if and the second the while; adding or
  // removing a block needs its end changed too.
  WriteMusicSeed(folder, "actions",
                 "map 0 3\nsegment a 100 sine 220 330\nsection s 1 sync=1 random\nnode n a s 2 1 beatbybeat\n"
                 "repeat r 2\nrandom x\ntrigger t 9\nbranch n 0 60 r\nbranch n 61 127 x\nbranch r 0 127 n\n"
                 "branch x 0 127 t\nbranch t 0 127 n\nroute 1 n n\nvariable 4\n"
                 "event 1\naction branch 0x1 n\naction while 0x1 var 0 gt value 0\naction raw 0x1 0x001C8000 0x00020001\n"
                 "action if 0x1 attr 1 lt value 64\naction wait 0x1 20\naction elseif 0x1 attr 20 ge value 1\n"
                 "action waitbeat 0x1 1 1 0\naction else 0x1\naction fade 0x1 64 200 2\naction end 0x1\naction end 0x1\n"
                 "action set 0x1 attr 23 100\naction host 0x1 1 2\naction queue 0x1 9\naction filter 0x1 9 on\n"
                 "event 9 priority=3 timeout=500\naction raw 0x1 0x00220000 0x40000000\naction raw 0x1 0x001E0000 0x00008000\n");
}

}  // namespace

KESTREL_FUZZ_SEEDS(g_musicMapSeeds, "MusicMap", MakeMusicMapSeeds);
