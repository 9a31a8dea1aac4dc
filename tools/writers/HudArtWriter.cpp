/*
 * Reads the list of HUD pictures and sprites line by line. A picture line loads and draws its
 * source and appends a shape; a sprite line appends a record that refers to a shape by name, so
 * the picture has to come first. Both vectors are appended to, and on failure they keep what
 * earlier lines added.
 */
#include "tools/writers/HudArtWriter.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "tools/writers/PackFiles.h"
#include "tools/writers/PictureWriter.h"
#include "tools/writers/SourceText.h"

namespace kestrel::tools {

bool ParseHudArt(const std::string& text, const std::string& folder, std::vector<ShapeEntry>& shapes,
                 std::vector<HudArtSprite>& sprites, std::string& error) {
  SourceLines lines(text);
  std::string word;
  std::istringstream in;
  while (lines.Next(word, in)) {
    std::string more;
    if (word == "picture") {
      std::string file;
      // Reading one word more than expected must fail; this is how trailing words on the line are
      // caught.
      if (!(in >> file) || (in >> more)) return error = lines.Error("picture needs FILE"), false;
      const std::filesystem::path path = std::filesystem::path(folder) / file;
      std::vector<uint8_t> bytes;
      if (!ReadFileBytes(path, bytes)) return error = lines.Error("cannot read " + path.string()), false;
      Picture picture;
      std::string why;
      // The folder passed on is the picture's own, not the list's, which differs when FILE
      // contains a subfolder.
      if (!DrawPictureSource(std::string(bytes.begin(), bytes.end()), path.parent_path().string(), picture, why)) {
        return error = lines.Error(path.string() + ": " + why), false;
      }
      ShapeEntry shape = PictureShape(picture);
      // Sprites find shapes by name alone, so names must be unique. Shapes the caller already had
      // in the vector count too.
      const bool taken = std::any_of(shapes.begin(), shapes.end(), [&](const ShapeEntry& other) { return other.name == shape.name; });
      if (taken) return error = lines.Error("a second picture named " + shape.name), false;
      shapes.push_back(std::move(shape));
    } else if (word == "sprite") {
      HudArtSprite sprite;
      if (!(in >> sprite.name >> sprite.texture) || (in >> more)) {
        return error = lines.Error("sprite needs NAME TEXTURE"), false;
      }
      // The extraction above succeeded, so the name has at least one character. The name keeps its
      // '@' form; idGiven tells users of the record to take the id instead.
      if (sprite.name[0] == '@') {
        if (!ParseWord(sprite.name.substr(1), sprite.id)) return error = lines.Error("sprite id " + sprite.name + " is not a number"), false;
        sprite.idGiven = true;
      }
      // Only shapes present at this point are searched, so a sprite line above its picture line
      // fails.
      const bool known = std::any_of(shapes.begin(), shapes.end(), [&](const ShapeEntry& shape) { return shape.name == sprite.texture; });
      if (!known) return error = lines.Error("texture " + sprite.texture + " is not a picture of the list"), false;
      sprites.push_back(std::move(sprite));
    } else {
      return error = lines.Error("unknown directive '" + word + "'"), false;
    }
  }
  return true;
}

}  // namespace kestrel::tools
