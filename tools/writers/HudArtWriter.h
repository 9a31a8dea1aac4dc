#pragma once
// The HUD's art in a level: the pictures its sprites show and the sprite records that
// name them, from one list every level's source shares through its "hudart" line:
//   picture FILE            a picture source (PictureWriter.h), relative to the list;
//                           its shape is named by the picture's first four characters
//   sprite NAME TEXTURE     a "SpriteType" record of the name (or "@0xID": the record's
//                           id given) showing the picture's shape
// '#' starts a comment.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/writers/ShapeWriter.h"

namespace kestrel::tools {

struct HudArtSprite {
  std::string name;
  std::string texture;
  bool idGiven = false;
  uint32_t id = 0;
};

// Appends the pictures' shapes and the sprites. False with "line N: what" in `error`.
bool ParseHudArt(const std::string& text, const std::string& folder, std::vector<ShapeEntry>& shapes,
                 std::vector<HudArtSprite>& sprites, std::string& error);

}  // namespace kestrel::tools
