#pragma once
// The level stream's controller records. "ControllerConfigType" records are read and
// ignored: key maps come from the profiles built in code. "ControllerTuningType"
// records fill the player tuning's controller part (PlayerTuning.h).

#include "core/ResourceManager.h"
#include "input/CGameControllerDef.h"

class InputResourceHandler : public Vantor::ResourceManager::Handler {
 public:
  bool BeginResource(const Vantor::ResourceManager::Id& type, int resource) override;
  void ProcessField(const Vantor::ResourceManager::Id& type, int resource,
                    const Vantor::ResourceManager::Field& field) override;
  void EndResource(const Vantor::ResourceManager::Id& type, int resource) override;
  void Notify(const Vantor::ResourceManager::Id& type, const Vantor::ResourceManager::NotifyParams& params) override;

 private:
  CGameControllerDef m_definition;  // cleared; nothing fills it
};

class ControlTuningHandler : public Vantor::ResourceManager::Handler {
 public:
  void ProcessField(const Vantor::ResourceManager::Id& type, int resource,
                    const Vantor::ResourceManager::Field& field) override;
  void EndResource(const Vantor::ResourceManager::Id& type, int resource) override;

  // The curve heights at 0.4, 0.7 and 0.99 of the look and turn curves.
  float lookCurve[3] = {0.0f, 0.0f, 0.0f};
  float turnCurve[3] = {0.0f, 0.0f, 0.0f};
};

// Registers both handlers for their record types.
void RegisterInputResourceHandlers(InputResourceHandler* config, ControlTuningHandler* tuning);
