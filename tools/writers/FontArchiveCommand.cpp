// kestrel-pack fontarchive SOURCE ARCHIVE: builds the HUD's font archive (a BIG of
// "type_size.fnt" fonts) from the readable source HudFontWriter.h describes.

#include <cstdio>
#include <filesystem>
#include <string>

#include "tools/writers/HudFontWriter.h"
#include "tools/writers/PackCommand.h"
#include "tools/writers/PackFiles.h"

namespace kestrel::tools {

namespace {

// Reads two texts, the archive source and the glyph source it names, and joins them into the
// archive. The output is written only after every step has succeeded, so a bad source leaves an
// existing archive alone. Any failure returns 1.
int RunFontArchive(const char* input, const char* output) {
  std::string text, error, glyphPath, glyphText;
  if (!ReadTextFile("fontarchive", input, text)) return 1;
  std::vector<FontArchiveEntry> fonts;
  if (!ParseFontArchiveSource(text, glyphPath, fonts, error)) {
    std::fprintf(stderr, "kestrel-pack fontarchive: %s: %s\n", input, error.c_str());
    return 1;
  }
  // The glyph path is taken relative to the source's own folder, not the working directory; an
  // absolute path replaces the folder.
  const std::filesystem::path glyphs = std::filesystem::path(input).parent_path() / glyphPath;
  if (!ReadTextFile("fontarchive", glyphs.string().c_str(), glyphText)) return 1;
  RomFontSource rom;
  if (!ParseRomFontSource(glyphText, rom, error)) {
    std::fprintf(stderr, "kestrel-pack fontarchive: %s: %s\n", glyphs.string().c_str(), error.c_str());
    return 1;
  }
  std::vector<BigMember> members;
  std::vector<uint8_t> archive;
  BigLayout layout;
  layout.alignment = 32;
  // The archive is written only if the members could be built, so the error printed belongs to the
  // step that failed.
  if (!BuildFontArchiveMembers(rom, fonts, members, error) || !WriteBigArchive(members, layout, archive, error)) {
    std::fprintf(stderr, "kestrel-pack fontarchive: %s: %s\n", input, error.c_str());
    return 1;
  }
  return WriteBinaryFile("fontarchive", output, archive) ? 0 : 1;
}

}  // namespace

KESTREL_PACK_COMMAND(g_fontArchiveCommand, "fontarchive", "font archive source -> HUD font archive (.viv)",
                     RunFontArchive);

}  // namespace kestrel::tools
