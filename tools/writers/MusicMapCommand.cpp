// kestrel-pack music SOURCE FILE: builds a music map (.mpf) from its readable source;
// kestrel-pack musicstream SOURCE FILE: the music stream file of the same source (its
// segments, which the map locates). See MusicMapWriter.h for the source's lines.

#include <cstdio>

#include "tools/writers/MusicMapWriter.h"
#include "tools/writers/PackCommand.h"
#include "tools/writers/PackFiles.h"

namespace kestrel::tools {

namespace {

int RunMusicBuild(const char* command, const char* input, const char* output, bool stream) {
  std::string text;
  if (!ReadTextFile(command, input, text)) return 1;
  MusicBuild build;
  std::string error;
  if (!BuildMusic(text, build, error)) {
    std::fprintf(stderr, "kestrel-pack %s: %s: %s\n", command, input, error.c_str());
    return 1;
  }
  return WriteBinaryFile(command, output, stream ? build.stream : build.map) ? 0 : 1;
}

int RunMusicMap(const char* input, const char* output) { return RunMusicBuild("music", input, output, false); }
int RunMusicStream(const char* input, const char* output) { return RunMusicBuild("musicstream", input, output, true); }

}  // namespace

KESTREL_PACK_COMMAND(g_musicMapCommand, "music", "music source -> music map (mus_ctrl.mpf)", RunMusicMap);
KESTREL_PACK_COMMAND(g_musicStreamCommand, "musicstream", "music source -> its music stream file (SCHl/SCDl segments)",
                     RunMusicStream);

}  // namespace kestrel::tools
