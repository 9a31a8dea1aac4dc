/*
 * Runs given bytes through the layout reader and the rich text classes, with a frame of updates so
 * that the layout code runs too. The layout path reuses one scratch display, which stands in as
 * the active display during the call and is emptied before the previous one is put back.
 */
#include "ui/hud/HudReadChecks.h"

#include "core/XmlReader.h"
#include "ui/hud/CHeadsUpDisplay.h"
#include "ui/hud/HudHandler.h"
#include "ui/hud/HudManager.h"
#include "ui/hud/RichTextBox.h"
#include "ui/hud/RichTextObject.h"

namespace hud {

void ReadLayoutBytes(const char* xml, size_t size, int layoutType) {
  static CHeadsUpDisplay* s_display = new CHeadsUpDisplay;
  // The comma expression ties the installation to a static's initialisation, so it happens once,
  // on the first call.
  static const bool s_installed = (Xml::InstallHudHandler(), true);
  (void)s_installed;
  CHeadsUpDisplay* const active = CHeadsUpDisplay::sm_pActiveHUD;
  CHeadsUpDisplay::sm_pActiveHUD = s_display;
  // The second step brings negative remainders into range: -1 becomes 5, and 7 becomes 1.
  Xml::HudHandler::BeginLayout(((layoutType % 6) + 6) % 6);
  Xml::BufferReader(xml, static_cast<uint32_t>(size), Xml::kParseModeFinal, "hud/checked.xml");
  Xml::HudHandler::EndLayout();
  s_display->Update(1.0f);
  s_display->UpdatePauseHud(1.0f);
  s_display->ReleaseSprites();
  for (int layer = 0; layer < CHeadsUpDisplay::kLayerCount; ++layer) {
    s_display->GetManager(static_cast<CHeadsUpDisplay::Layer>(layer)).ClearObjects();
  }
  CHeadsUpDisplay::ClearSprites();
  CHeadsUpDisplay::sm_pActiveHUD = active;
}

void LayOutRichText(const char* text, int boxWidth) {
  HudManager manager;
  auto* box = new RichTextBox(1, manager);
  manager.Add(box, HudManager::kModeNormal);
  box->SetSize(boxWidth, 64);
  box->SetText(text);
  auto* line = new RichTextObject(2);
  manager.Add(line, HudManager::kModeNormal);
  line->SetText(text);
  manager.Update(1.0f, nullptr);
  // The box and the line are not deleted here; they were handed to the manager, which drops them
  // now.
  manager.ClearObjects();
}

}  // namespace hud
