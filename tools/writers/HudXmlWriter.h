#pragma once
// The HUD layout and art files (data/hud/...) from their readable sources: XML in the
// names the HUD's reader knows (ui/hud/HudLayoutNames.h), where a value that must name
// a fixed id (an object, a sprite, a text the game finds by id) is written as
// "Prefix@0xID" or "@0xID" and becomes a readable name whose CRC-32 is the id. Element
// and attribute names the reader does not know are refused with their line, so a
// misspelt name fails the build instead of being skipped by the game.

#include <string>

namespace kestrel::tools {

// The file's text from the source's. False with "line N: what" in `error`.
bool WriteHudXml(const std::string& source, std::string& xml, std::string& error);

}  // namespace kestrel::tools
