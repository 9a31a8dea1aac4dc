#pragma once
// The reader of the HUD layout and art files (ui/hud/HudLayoutNames.h names their
// elements and attributes): art elements declare the HUD sprites; layout elements build
// HUD objects and widgets with their size, colour, layer, placement and parent in the
// managers of the display being initialised (CHeadsUpDisplay::sm_pActiveHUD). An
// element of a HUD-type section is read only by a display that accepts that type;
// elements outside every section only by a display of type 0; art by every display.
// References to other objects and sprites resolve when the element is read, so they
// can only name what came before.
//
// Faults in a file are refused with a message naming the file, the line and the
// element: an unknown element, a widget index or team outside its slots, an animation
// key outside an animation, an animation outside an animated sprite, a bar outside its
// meter, a flag before its objective meter, a link that would close a loop. A refused
// element is skipped with everything inside it. Main thread, one file at a time: the
// reader keeps its context in static members, which each layout reset.

#include <cstdint>

namespace hud {
class AnimatedSpriteObject;
class DemoChargeMeter;
class HealthMeter;
class OverheatMeter;
class RallyMeter;
class SpriteAnimation;
class SprintMeter;
}  // namespace hud

namespace Xml {

class Parser;

class HudHandler {
 public:
  static bool ElementStart(const Parser& parser, uint32_t elementCrc, const char* elementName,
                           const char** attributes);
  static bool ElementEnd(const Parser& parser, uint32_t elementCrc, const char* elementName);
  // Screen alignment flags (empty parent name) or parent alignment flags (otherwise)
  // from the alignment words and the nine alignment switches.
  static uint32_t GetAlignFlags(const char** attributes, const char* parentName);

  // A display starts reading its layout: the type it accepts, and no context left from
  // an earlier read. EndLayout forgets the context again.
  static void BeginLayout(int hudType);
  static void EndLayout();

  static int32_t m_getHUDType;
  static int32_t m_curHUDType;
  static hud::AnimatedSpriteObject* m_pCurAnimSprite;
  static hud::SpriteAnimation* m_pCurSpriteAnimation;
  static hud::HealthMeter* m_pCurHealthMeter;
  static hud::SprintMeter* m_pCurSprintMeter;
  static hud::OverheatMeter* m_pCurOverheatMeter;
  static hud::RallyMeter* m_pCurRallyMeter;
  static hud::DemoChargeMeter* m_pCurDemoChargeMeter;
};

// Installs the reader in the XML data layer's root table (core/Services.h).
void InstallHudHandler();

}  // namespace Xml
