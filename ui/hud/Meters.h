#pragma once
// The meters the layout builds: the sprite bar (Meter) and its ring form (ArcMeter),
// and the holders that own a bar for the player's health, sprint points, a weapon's
// heat, the rally mode and a demolition charge. Each holder takes its bar through
// SetMeter, which registers the bar in the holder's manager and links it under the
// holder. The bars keep their progress and the holders their set-up; what the bars
// show of the player's state is the widgets' own work. Main thread.

#include <cstdint>

#include "core/CVector3.h"
#include "effects/CSprite.h"
#include "ui/hud/SpriteObject.h"

class HudManager;

namespace hud {

class Meter : public SpriteObject {
 public:
  // (CRC id, starting progress 0 to 1).
  Meter(int crc, float progress);
  // The bar is drawn by the widget that fills it; alone it draws nothing.
  void DrawSprite(SpriteElement) override {}
  // The fill direction (1 fills towards the right, -1 towards the left).
  void SetDirection(float direction) { m_direction = direction; }
  void SetProgress(float progress) { m_targetProgress = progress; }

  float m_progress;
  float m_targetProgress;
  float m_direction = 1.0f;
  float m_radius = 0.0f;
};

// A meter drawn as a ring segment round the centre of its box that grows with its
// progress from the start angle towards the end angle (0 points right, growing angles
// turn counter-clockwise on screen): one textured band segment of at most 20 degrees
// after another, inner radius the meter's radius, outer radius that plus the band
// width. The triangles live in the object and are rebuilt only when the shown progress
// changes (ArcMeter.cpp).
class ArcMeter : public Meter {
 public:
  static constexpr int kMaxVertices = 114;  // 19 segments of two triangles
  static constexpr float kSegmentRadians = 0.34906584f;  // 20 degrees

  ArcMeter(int crc, float progress) : Meter(crc, progress) {}
  // Start and end angles in degrees, kept in radians.
  void SetThetaRange(float startDegrees, float endDegrees);
  // The shown progress takes the target; then the base update.
  void Update(float dt, IAvatarContext* avatar) override;
  void DrawSprite(SpriteElement element) override;
  int GetVertexCount() const { return m_vertexCount; }
  const _spritepolyvert* GetVertices() const { return m_vertices; }

  float m_startAngle = 0.0f;
  float m_endAngle = 0.0f;
  float m_bandWidth = 0.0f;

  // The triangles of the shown progress with the element's texture rectangle;
  // DrawSprite runs it when the shown progress changed.
  void BuildVertices(const SpriteElement& element);

 private:

  _spritepolyvert m_vertices[kMaxVertices] = {};
  float m_cachedProgress = -1.0f;
  int32_t m_vertexCount = 0;
  float m_innerRadius = 0.0f;
  float m_outerRadius = 0.0f;
};

// The base of the meter holders: one bar, registered in the holder's manager and linked
// under it with no alignment of its own.
class MeterHolder : public HudObject {
 public:
  explicit MeterHolder(int crc) : HudObject(crc, kHudElement) {}
  void Update(float dt, IAvatarContext* avatar) override { HudObject::Update(dt, avatar); }
  void Draw() override { HudObject::Draw(); }
  // Registers the bar in the manager (mode 0) and links it under the holder.
  void SetMeter(Meter* meter, HudManager& manager);
  Meter* GetMeter() const { return m_meter; }

 protected:
  Meter* m_meter = nullptr;
};

class HealthMeter : public MeterHolder {
 public:
  using MeterHolder::MeterHolder;
};

class SprintMeter : public MeterHolder {
 public:
  using MeterHolder::MeterHolder;
};

// Shown and hidden with an object of the layout that frames it.
class OverheatMeter : public MeterHolder {
 public:
  using MeterHolder::MeterHolder;
  using HudObject::SetVisibility;
  void SetVisibilityObject(HudObject* object) { m_visibilityObject = object; }
  // The framing object (with its subtree) and the meter; nothing of the frame when
  // there is none.
  void SetVisibility(bool visible);

 private:
  HudObject* m_visibilityObject = nullptr;
};

}  // namespace hud
