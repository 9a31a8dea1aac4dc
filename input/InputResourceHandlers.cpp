/*
 * Feeds the level stream's controller records into the shared controller tuning. Aiming speeds and
 * edge values go straight into g_controllerTuning as their fields arrive, while curve heights
 * gather in the tuning handler's own arrays. The end of the record turns those arrays into the two
 * curves and marks the tuning as loaded. The configuration handler accepts its records and stores
 * nothing from them.
 */
#include "input/InputResourceHandlers.h"

#include "core/Print.h"
#include "input/ControllerTuning.h"

namespace {

using namespace ControllerTuningField;

// A curve through (0, 0), (0.4, v1), (0.7, v2), (0.99, v3), (1, 1).
void BuildCurve(IControlContext::CBezierCurve& curve, const float (&values)[3]) {
  // The first and last points are fixed, so a record can only move the three inner heights.
  const CVector2 points[5] = {{0.0f, 0.0f}, {0.4f, values[0]}, {0.7f, values[1]}, {0.99f, values[2]}, {1.0f, 1.0f}};
  curve.Initialize(points, 5);
}

constexpr const char* kTuningRecord = "ControllerTuningType";
// Aiming speeds, boosts and distances are not negative; curve heights may be.
constexpr float kLargest = 1e6f;

// A field's first float into `value` when it is a finite number in range; a refused
// one is said and leaves `value` as it was.
void Read(const Vantor::ResourceManager::Field& field, float low, float& value) {
  Vantor::ResourceManager::ReadCheckedFloat(field, kTuningRecord, low, kLargest, value);
}

}  // namespace

bool InputResourceHandler::BeginResource(const Vantor::ResourceManager::Id&, int) { return true; }

void InputResourceHandler::ProcessField(const Vantor::ResourceManager::Id&, int, const Vantor::ResourceManager::Field&) {}

void InputResourceHandler::EndResource(const Vantor::ResourceManager::Id&, int) {}

void InputResourceHandler::Notify(const Vantor::ResourceManager::Id&, const Vantor::ResourceManager::NotifyParams& params) {
  SysPrintMsg("InputResourceHandler::Notify: %d ( %s )\n", params.count, "Unknown (non-debug)");
}

void ControlTuningHandler::ProcessField(const Vantor::ResourceManager::Id&, int,
                                        const Vantor::ResourceManager::Field& field) {
  const uint32_t id = field.GetID();
  // A field is compared with each known identifier in turn; one that matches none changes nothing.
  for (int i = 0; i < 3; ++i) {
    if (id == kLookCurve[i]) Read(field, -kLargest, lookCurve[i]);
    if (id == kTurnCurve[i]) Read(field, -kLargest, turnCurve[i]);
  }
  if (id == kLeftRightAimingSpeed) Read(field, 0.0f, g_controllerTuning.leftRightAimingSpeed);
  if (id == kUpDownAimingSpeed) Read(field, 0.0f, g_controllerTuning.upDownAimingSpeed);
  if (id == kEdgeTurnBoost) Read(field, 0.0f, g_controllerTuning.edgeTurnBoost);
  if (id == kEdgeDistance) Read(field, 0.0f, g_controllerTuning.edgeDistance);
}

// The curves are built here because the three heights arrive as separate fields. Nothing here
// clears the arrays between records, so a height that a later record leaves out keeps its earlier
// value, 0 at first.
void ControlTuningHandler::EndResource(const Vantor::ResourceManager::Id&, int) {
  BuildCurve(g_controllerTuning.turnCurve, turnCurve);
  BuildCurve(g_controllerTuning.lookCurve, lookCurve);
  // Set last, once both curves are built from the record's heights.
  g_controllerTuning.loaded = true;
}

void RegisterInputResourceHandlers(InputResourceHandler* config, ControlTuningHandler* tuning) {
  Vantor::ResourceManager::Register(config, Vantor::ResourceManager::Id("ControllerConfigType"));
  Vantor::ResourceManager::Register(tuning, Vantor::ResourceManager::Id("ControllerTuningType"));
}
