#pragma once
// Distance fog. g_fog holds the fog settings of the first view: the level load and
// the screen set them, the save data stores them. Fog is not drawn yet; the settings
// are kept as set. Main thread.

#include "render/CColor.h"

class CFog {
 public:
  static void InitClass();

  void SetColor(const CColor& color) { m_color = color; }
  void SetStart(float distance) { m_start = distance; }
  void SetEnd(float distance) { m_end = distance; }
  void SetMode(int mode) { m_mode = mode; }
  // The level's two fog percentages, as fractions.
  void SetPercentages(float first, float second) {
    m_percentages[0] = first;
    m_percentages[1] = second;
  }
  void Enable() { m_enabled = true; }
  void Disable() { m_enabled = false; }
  // Steps the fog's transitions (dt in ticks); the fog has none yet.
  void UpdateSettings(float dt);

  const CColor& GetColor() const { return m_color; }
  float GetStart() const { return m_start; }
  float GetEnd() const { return m_end; }
  int GetMode() const { return m_mode; }
  float GetPercentage(int index) const { return m_percentages[index & 1]; }
  bool IsEnabled() const { return m_enabled; }

 private:
  CColor m_color{};
  float m_start = 0.0f;
  float m_end = 0.0f;
  int m_mode = 0;
  float m_percentages[2] = {};
  bool m_enabled = false;
};

extern CFog g_fog;
