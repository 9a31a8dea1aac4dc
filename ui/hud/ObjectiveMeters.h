#pragma once
// The objective meters the layout builds: the hill-capture meter with its flag, and
// the invasion meters with their labels. They keep what the layout gives them; what
// they show of the match is the widgets' own work. Main thread.

#include "core/CVector3.h"
#include "ui/hud/SpriteObject.h"

class HudManager;

namespace hud {

class ObjectiveMeter : public SpriteObject {
 public:
  explicit ObjectiveMeter(int crc) : SpriteObject(crc) {}
  // The flag that moves along the meter; its x offset is its home.
  void SetFlag(SpriteObject* flag) { m_flag = flag; }
  SpriteObject* GetFlag() const { return m_flag; }

 private:
  SpriteObject* m_flag = nullptr;
};

class InvasionObjectiveMeter : public SpriteObject {
 public:
  explicit InvasionObjectiveMeter(int crc) : SpriteObject(crc) {}
  // The meter's label: a font object "InvasionMeterFont" + the digit of the index,
  // showing that digit, registered in the manager and linked under the meter (0x42).
  void CreateFont(int index, const char* fontName, int fontSize, const CVector3& position, HudManager& manager);
  FontObject* GetLabel() const { return m_label; }

 private:
  FontObject* m_label = nullptr;
};

}  // namespace hud
