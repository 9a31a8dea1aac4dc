/*
 * Loads occluder records from level data and turns them into frustums that can be used for
 * culling. The resource callbacks fill one record at a time, and m_count says how many are
 * complete. SetCullingAntiFrustum then tests the camera against each record's trigger range and,
 * where it passes, builds a frustum from the eye around the occluder's sphere. The results go into
 * two global arrays that share the record's index, as does the plane mask, so a frustum is current
 * only while its triggered flag is set.
 */
#include "world/SphericalCardOccluder.h"

#include <cmath>
#include <limits>

#include "core/CMatrix.h"
#include "core/Print.h"
#include "render/CCamera.h"
#include "render/CDrawContext.h"

namespace RM = Vantor::ResourceManager;
namespace Field = SphericalCardOccluderField;

SphericalCardOccluderManager* SphericalCardOccluderManager::g_SphericalCardOccluderResourceHandler = nullptr;
CFrustum g_AntiFrustum[SphericalCardOccluderManager::kMaxAntiFrustums];
uint8_t g_AntiFrustumTriggered[SphericalCardOccluderManager::kMaxAntiFrustums] = {};

namespace {

// A length that is not a number counts as infinite.
float SafeLength(const CVector3& v) {
  // Infinity instead of NaN gives the callers a value their comparisons reject: it fails both the
  // `d < triggerOuterRadius` test and the finite check in SafeNormalise.
  const float length = std::sqrt(v.LengthSquared());
  return std::isnan(length) ? INFINITY : length;
}

// A zero-length (or unmeasurable) vector stays as it is.
CVector3 SafeNormalise(const CVector3& v) {
  const float length = SafeLength(v);
  return length > 0.0f && std::isfinite(length) ? v * (1.0f / length) : v;
}

constexpr const char* kRecordName = "SphericalCardOccluderType";

// A point of three finite numbers; anything else is refused (and said) and `point`
// keeps what it held.
void ReadPoint(const RM::Field& field, CVector3& point) {
  // Starts from the present value, and `point` is assigned only when the read succeeds, so a
  // refused field changes nothing.
  float read[3] = {point.x, point.y, point.z};
  if (RM::ReadFinitePoint(field, kRecordName, read)) point = CVector3(read[0], read[1], read[2]);
}

// A finite number; a radius also no less than 0.
void ReadNumber(const RM::Field& field, float& value) { RM::ReadFiniteFloat(field, kRecordName, value); }
void ReadRadius(const RM::Field& field, float& radius) {
  RM::ReadCheckedFloat(field, kRecordName, 0.0f, std::numeric_limits<float>::max(), radius);
}

uint8_t FieldFlag(const RM::Field& field) { return field.GetInt32(0) != 0 ? 1 : 0; }

}  // namespace

// The early return keeps a second call from making and registering another manager.
void SphericalCardOccluderManager::InitClass() {
  if (g_SphericalCardOccluderResourceHandler != nullptr) return;
  g_SphericalCardOccluderResourceHandler = new SphericalCardOccluderManager;
  if (g_SphericalCardOccluderResourceHandler == nullptr) return;
  RM::Register(g_SphericalCardOccluderResourceHandler, RM::Id("SphericalCardOccluderType"));
}

// The manager stays allocated and registered; only its records are dropped, so a later InitClass
// finds it and returns at once.
void SphericalCardOccluderManager::Shutdown() {
  if (g_SphericalCardOccluderResourceHandler != nullptr) g_SphericalCardOccluderResourceHandler->m_count = 0;
}

bool SphericalCardOccluderManager::BeginResource(const RM::Id&, int) {
  // m_count is the number of records already finished, so equality means the record now beginning
  // is the first one without an anti-frustum.
  if (m_count == kMaxAntiFrustums) {
    PRINT_string(PRINT_CHANNEL_ALERT, "SphericalCardOccluderType: more than %d occluders; the rest are ignored\n",
                 kMaxAntiFrustums);
  }
  return true;
}

// Fields go into the slot just past the finished records, which SetCullingAntiFrustum does not
// read until EndResource counts it. Unknown field ids are ignored.
void SphericalCardOccluderManager::ProcessField(const RM::Id&, int, const RM::Field& field) {
  if (m_count >= kMaxRecords) return;
  SphericalCardOccluder& record = m_records[m_count];
  switch (field.GetID()) {
    case Field::kCentre: ReadPoint(field, record.centre); break;
    case Field::kRadius: ReadRadius(field, record.radius); break;
    case Field::kNearOffset: ReadNumber(field, record.nearOffset); break;
    case Field::kFarOffset: ReadNumber(field, record.farOffset); break;
    case Field::kTriggerCentre: ReadPoint(field, record.triggerCentre); break;
    case Field::kTriggerInnerRadius: ReadRadius(field, record.triggerInnerRadius); break;
    case Field::kTriggerOuterRadius: ReadRadius(field, record.triggerOuterRadius); break;
    case Field::kFixedEyePosition: ReadPoint(field, record.fixedEyePosition); break;
    case Field::kFarPlane: record.farPlane = FieldFlag(field); break;
    case Field::kUseFixedEye: record.useFixedEye = FieldFlag(field); break;
    case Field::kNearPlaneOnly: record.nearPlaneOnly = FieldFlag(field); break;
    default: break;
  }
}

void SphericalCardOccluderManager::EndResource(const RM::Id&, int) {
  if (m_count < kMaxRecords) ++m_count;
}

void SphericalCardOccluderManager::Notify(const RM::Id&, const RM::NotifyParams&) { m_count = 0; }

void SphericalCardOccluderManager::SetCullingAntiFrustum(CDrawContext& drawContext) {
  const SphericalCardOccluderManager* manager = g_SphericalCardOccluderResourceHandler;
  const CCamera* camera = drawContext.GetCamera();
  if (manager == nullptr || camera == nullptr) return;
  const CMatrix& world = camera->GetTMLocalToWorld();
  const CVector3 cameraPosition = world.GetPos();
  CVector3 forward;
  camera->GetForward(forward);
  CMatrix rotationOnly = world;
  // The eye may be a fixed point instead of the camera, so the camera's position is taken out here
  // and the eye's is put in by the last transform. Left in, it would be rotated and added to the
  // eye.
  rotationOnly.SetPos(CVector3(0.0f, 0.0f, 0.0f));

  const int count = manager->m_count < kMaxAntiFrustums ? manager->m_count : kMaxAntiFrustums;
  for (int i = 0; i < count; ++i) {
    const SphericalCardOccluder& record = manager->m_records[i];
    const CVector3 eye = record.useFixedEye != 0 ? record.fixedEyePosition : cameraPosition;
    const float d = SafeLength(record.triggerCentre - cameraPosition);
    // The distance is measured from the camera even when the eye is fixed. With radii 5 and 50, a
    // camera 20 away triggers, while one at 5.005 does not, because it must be beyond 5.01.
    g_AntiFrustumTriggered[i] = record.triggerInnerRadius + 0.01f < d && d < record.triggerOuterRadius ? 1 : 0;
    if (g_AntiFrustumTriggered[i] == 0) continue;

    const CVector3 toCentre = record.centre - eye;
    const float length = SafeLength(toCentre);
    const float r = record.radius;
    CFrustum& frustum = g_AntiFrustum[i];
    // The sphere's radius over its distance sets the opening, and both depths are counted from the
    // sphere's far side. Radius 2 at distance 10 with offsets 1 and 30 gives 0.2, 0.2, -13 and 42.
    frustum.Set(r / length, r / length, -(record.nearOffset + length + r), record.farOffset + length + r,
                drawContext.GetViewport());
    frustum.Transform(rotationOnly);

    // Turn the camera's forward onto the occluder's direction and move to the eye.
    const CVector3 a = SafeNormalise(forward);
    const CVector3 b = SafeNormalise(toCentre);
    // Rounding can push the dot product of two unit vectors slightly past 1, where acos would
    // return NaN; the clamp prevents that.
    const float cosine = std::fmax(-1.0f, std::fmin(1.0f, a.Dot(b)));
    CMatrix turn;
    // The cross product is the axis that carries the forward vector onto the occluder's direction:
    // from (0, 1, 0) to (1, 0, 0) it is (0, 0, -1), with an angle of 90 degrees. This works
    // because the frustum already has the camera's orientation.
    turn.BuildRot(SafeNormalise(a.Cross(b)), std::acos(cosine));
    turn.SetPos(eye);
    frustum.Transform(turn);
  }
}

// nearPlaneOnly wins over farPlane, so a record with both set gives 0x01. Otherwise farPlane
// decides whether bit 0x02 is present. The triggered flag is not consulted here; callers have to
// look at it themselves.
uint32_t SphericalCardOccluderManager::GetCullingPlaneMask(int index) {
  const SphericalCardOccluderManager* manager = g_SphericalCardOccluderResourceHandler;
  if (manager == nullptr || index < 0 || index >= kMaxAntiFrustums) return 0;
  const SphericalCardOccluder& record = manager->m_records[index];
  if (record.nearPlaneOnly != 0) return 0x01;
  return record.farPlane != 0 ? 0x3F : 0x3D;
}
