#pragma once
// Reads a HUD layout or art source (the demo's form: "Name@0xID" names a fixed id) into
// a display as its Initialize reads the layout files: the source written by the HUD
// file writer, the display active, the reader installed for the one document and the
// layout type accepted. The reader's messages go to the alert channel as in the game.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/Services.h"
#include "core/XmlReader.h"
#include "tests/support/SavedHooks.h"
#include "tools/writers/HudXmlWriter.h"
#include "ui/hud/CHeadsUpDisplay.h"
#include "ui/hud/HudHandler.h"

namespace hudtest {

// The written file's text; fails the test when the writer refuses the source.
inline std::string WrittenHudXml(const std::string& source) {
  std::string xml, error;
  EXPECT_TRUE(kestrel::tools::WriteHudXml(source, xml, error)) << error;
  return xml;
}

// Whether the parse went through (a refused element does not stop it).
inline bool ReadHudXml(CHeadsUpDisplay& display, const std::string& xml, int type = 0) {
  kestrel::test::SavedHooks saved(kestrel::core::g_services);
  Xml::InstallHudHandler();
  CHeadsUpDisplay::sm_pActiveHUD = &display;
  Xml::HudHandler::BeginLayout(type);
  const bool parsed = Xml::BufferReader(xml.data(), static_cast<uint32_t>(xml.size()), Xml::kParseModeFinal, "hud.xml");
  Xml::HudHandler::EndLayout();
  return parsed;
}

inline bool ReadHudLayout(CHeadsUpDisplay& display, const std::string& source, int type = 0) {
  return ReadHudXml(display, WrittenHudXml(source), type);
}

}  // namespace hudtest
