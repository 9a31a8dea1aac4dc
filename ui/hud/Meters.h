#pragma once
// The meters the layout builds: the sprite bar (Meter) that fills towards a target
// progress, its ring form (ArcMeter), and the holders that own a bar for the player's
// health, sprint points and a weapon's heat (the rally and demolition-charge holders
// have their own files). Each holder takes its bar through SetMeter, which registers
// the bar in the holder's manager, links it centred under the holder and gives it the
// holder's orientation and starting fill. Main thread.

#include <cstdint>

#include "core/CVector3.h"
#include "effects/CSprite.h"
#include "ui/hud/SpriteObject.h"

class HudManager;

namespace hud {

class Meter : public SpriteObject {
 public:
  // The shown fill moves by this much a frame: the whole bar in 100 frames.
  static constexpr float kStepPerFrame = 0.01f;

  // (CRC id, starting shown progress 0 to 1); the target starts at 0.
  Meter(int crc, float progress);
  // The shown fill moves towards the target (at once without smoothing), then the base
  // update.
  void Update(float dt, IAvatarContext* avatar) override;
  // The filled part of the element: cropped at the far end, or with a negative
  // direction the remainder at the far end; along y for a vertical bar.
  void DrawSprite(SpriteElement element) override;
  // The fill direction (positive fills from the near end, negative from the far end).
  void SetDirection(float direction) { m_direction = direction; }
  // The target fill; a negative direction stores 1 - progress. `atOnce` shows it now.
  void SetProgress(float progress, bool atOnce = false);

  float m_shownProgress;
  float m_targetProgress = 0.0f;
  float m_direction = 1.0f;
  float m_radius = 0.0f;  // read by the ring form only
  bool m_vertical = false;
  bool m_smooth = true;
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
// centred under it.
class MeterHolder : public HudObject {
 public:
  explicit MeterHolder(int crc) : HudObject(crc, kHudElement) {}
  void Update(float dt, IAvatarContext* avatar) override { HudObject::Update(dt, avatar); }
  void Draw() override { HudObject::Draw(); }
  // Registers the bar in the manager (mode 0), links it under the holder (0x42) and
  // gives it the holder's orientation and starting fill.
  void SetMeter(Meter* meter, HudManager& manager);
  Meter* GetMeter() const { return m_meter; }

 protected:
  // The holder's orientation and starting fill for a new bar; by default the bar keeps
  // what the layout gave it.
  virtual void AdoptMeter(Meter&) {}
  // A horizontal or vertical bar shown full at once.
  static void StartFull(Meter& meter, bool vertical);

  Meter* m_meter = nullptr;
};

// The player's health as a horizontal bar, dimmed with the health group.
class HealthMeter : public MeterHolder {
 public:
  using MeterHolder::MeterHolder;
  // Nothing at all without a bar.
  void Update(float dt, IAvatarContext* avatar) override;

 protected:
  void AdoptMeter(Meter& meter) override { StartFull(meter, false); }
};

// The player's sprint points as a vertical bar, dimmed with the ammunition group.
class SprintMeter : public MeterHolder {
 public:
  using MeterHolder::MeterHolder;
  // Nothing at all without a bar or a player.
  void Update(float dt, IAvatarContext* avatar) override;

 protected:
  void AdoptMeter(Meter& meter) override { StartFull(meter, true); }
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
