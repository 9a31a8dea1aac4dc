#pragma once
// Full-screen filters run after the 3D pass, and the manager that runs them in the
// order they were added. Filters draw nothing: each filter exists as its
// singleton, and adding one keeps nothing.

class CPostFilter {
 public:
  CPostFilter() = default;
  CPostFilter(const CPostFilter&) = delete;
  CPostFilter& operator=(const CPostFilter&) = delete;
};

class CPostFilterManager {
 public:
  static void InitClass();
  static void Init();
  static void Reset();
  static void Shutdown();
  // Registers a filter to run from the given time on.
  static void AddPostFilter(CPostFilter* filter, float applicationTime);
};

class CBloomFilter : public CPostFilter {
 public:
  static CBloomFilter* GetSingleton();
  // The level's bloom settings.
  void SetBloomClampR(float value) { m_clampR = value; }
  void SetBloomClampG(float value) { m_clampG = value; }
  void SetBloomClampB(float value) { m_clampB = value; }
  void SetBloomClampScale(float value) { m_clampScale = value; }
  void SetScaleModifier(float value) { m_scaleModifier = value; }

 private:
  float m_clampR = 0.0f;
  float m_clampG = 0.0f;
  float m_clampB = 0.0f;
  float m_clampScale = 0.0f;
  float m_scaleModifier = 0.0f;
};

class CSniperScopeFilter : public CPostFilter {
 public:
  static CSniperScopeFilter* GetSingleton();
  // The scope overlay of the current view (scope texture, viewport index).
  void TurnOn(const void* scopeTexture, int viewportIndex);
  void TurnOff();
};

class CBlurFilter : public CPostFilter {
 public:
  static CBlurFilter* GetSingleton();
};

class CGrain : public CPostFilter {
 public:
  static CGrain* GetSingleton();
};

class CEndOfLevelFilter : public CPostFilter {
 public:
  static CEndOfLevelFilter* GetSingleton();
};

class CBlackAndWhiteFilter : public CPostFilter {
 public:
  static CBlackAndWhiteFilter* GetSingleton();
};
