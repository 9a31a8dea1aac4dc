/*
 * Keeps the joint matrices of one character and passes them to the skinned draws. Bind allocates
 * the matrices and sets the still pose, StorePose overwrites them with a frame's pose, and
 * PrepForSkinning converts them into the buffer that all skeletons share. Joint masks limit that
 * work, and Grow widens the restricting partition when a caller asks for joints outside it.
 * PrepForSkinning needs the skinning buffer, so both Startup and Load see to it.
 */
#include "anim/Skeleton.h"

#include "anim/data/PoseBuffer.h"
#include "anim/data/SkeletonData.h"
#include "core/CRC32.h"
#include "core/VOP.h"
#include "gfxlib/DynamicLoader.h"

namespace ORVO::Character {

Skeleton::AnimationMatrix* Skeleton::s_pAnimationBuffer = nullptr;

namespace {

constexpr char kAnimationBufferName[] = "ZQGLAnimationBuffer";  // SKINNING_MATRICES_SYMBOL
// Borrowed, not owned: the partition has to outlive its time as the current one. Startup resets
// it.
const Skeleton::Partition* g_pCurrentPartition = nullptr;

// Makes the skinning buffer when there is none and publishes it when it is not.
void RegisterSkinningBuffer() {
  if (Skeleton::s_pAnimationBuffer == nullptr) {
    auto* buffer = static_cast<Skeleton::AnimationMatrix*>(
        VOP_alloc("Skeleton::AnimationBuffer",
                  static_cast<int32_t>(Skeleton::kAnimationBufferMatrices * sizeof(Skeleton::AnimationMatrix)), 0));
    // The pointer stays null, so PrepForSkinning writes nothing and the next Startup or Load tries
    // the allocation again.
    if (buffer == nullptr) return;
    for (int i = 0; i < Skeleton::kAnimationBufferMatrices; ++i) {
      for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) buffer[i].m[row][column] = row == column ? 1.0f : 0.0f;
      }
    }
    Skeleton::s_pAnimationBuffer = buffer;
  }
  // Published again when the variables were freed with a graphics device since.
  bool published = false;
  ZQGL::DynamicLoader::GetRegisteredVar(kAnimationBufferName, published);
  if (!published) {
    ZQGL::DynamicLoader::RegisterVar(kAnimationBufferName, Skeleton::s_pAnimationBuffer,
                                     Skeleton::kAnimationBufferMatrices);
  }
}

}  // namespace

void Skeleton::Startup() {
  RegisterSkinningBuffer();
  g_pCurrentPartition = nullptr;
}

void Skeleton::Shutdown() { SkeletonData::Reset(); }

const SkeletonData* Skeleton::Load(void* image, uint32_t size, const char* name) {
  RegisterSkinningBuffer();
  return SkeletonData::Load(image, size, name);
}

// ---- Partitions

void Skeleton::Partition::Initialize(const Skeleton& skeleton, int index, bool blend) {
  m_mask.Bind(skeleton.GetData());
  m_data = skeleton.GetData();
  m_index = index;
  m_blend = blend;
}

void Skeleton::Partition::AddJoint(const char* name) { m_mask.Add(name); }

const Skeleton::Partition* Skeleton::Partition::GetCurrent() { return g_pCurrentPartition; }
void Skeleton::Partition::SetCurrent(const Partition* partition) { g_pCurrentPartition = partition; }

// ---- The skeleton

Skeleton::~Skeleton() {
  VOP_free(m_globals);
  VOP_free(m_addedIds);
}

void Skeleton::Bind(const SkeletonData* data) {
  m_data = data;
  VOP_free(m_globals);
  m_globals = nullptr;
  VOP_free(m_addedIds);
  m_addedIds = nullptr;
  m_numJoints = 0;
  // The restriction goes before the still pose is set, so that SetStillPose(nullptr) below fills
  // every joint.
  m_restricting = nullptr;
  if (data == nullptr) return;
  m_globals = static_cast<CMatrix*>(
      VOP_alloc("Skeleton::Bind", static_cast<int32_t>(data->GetNumJoints() * sizeof(CMatrix)), 0x400));
  if (m_globals == nullptr) return;
  m_numJoints = data->GetNumJoints();
  SetStillPose(nullptr);
}

int Skeleton::FindJoint(uint32_t id) const {
  if (m_data != nullptr) return m_data->FindJoint(id);
  // Joints added one by one are searched in order, so of two with the same name the first is
  // found. While m_addedIds is null, m_numJoints is 0 and the loop does not run.
  for (int joint = 0; joint < m_numJoints; ++joint) {
    if (m_addedIds[joint] == id) return joint;
  }
  return -1;
}

int Skeleton::FindJoint(const char* name) const {
  if (name == nullptr || name[0] == '\0') return -1;
  return FindJoint(ZQ::CRC32::CalcString(name));
}

const CMatrix* Skeleton::FindAttachPoint(const char* name) const {
  if (name == nullptr) return nullptr;
  const uint32_t id = ZQ::CRC32::CalcString(name);
  int joint = FindJoint(id);
  static const uint32_t kLeftHand = ZQ::CRC32::CalcString("lt_hand");
  static const uint32_t kRightHand = ZQ::CRC32::CalcString("rt_hand");
  // The fallbacks run only while no joint has been found, so a real "lt_hand" wins over
  // "JO_object_L". The result goes through GetMatrix, so a restricting partition gains the joint.
  if (joint < 0 && id == kLeftHand) joint = FindJoint("JO_object_L");
  if (joint < 0 && id == kRightHand) joint = FindJoint("JO_object_R");
  if (joint < 0) joint = FindJoint("character_root");
  return joint >= 0 ? GetMatrix(joint) : nullptr;
}

void Skeleton::Grow(const ORVO::Anim::Pose::Mask* mask) const {
  if (m_restricting == nullptr) return;
  ORVO::Anim::Pose::Mask every;
  if (mask == nullptr) {
    every.Bind(m_data);
    every.SetAll(true);
    mask = &every;
  }
  // m_restricting points at the skeleton's own copy, so widening it leaves the partition given to
  // SetActivePartition as it was. With joints 0 and 1 held and 1 and 2 asked for, only 2 is
  // missing and is added.
  ORVO::Anim::Pose::Mask& own = m_restricting->GetMask();
  const ORVO::Anim::Pose::Mask missing = own.MissingMask(mask);
  if (!missing.Empty()) own |= missing;
}

const CMatrix* Skeleton::GetMatrix(int joint) const {
  if (joint < 0 || joint >= m_numJoints) return nullptr;
  // A joint gained here still holds the matrix last written to it; from now on a StorePose without
  // a mask covers it too.
  if (m_restricting != nullptr && !m_restricting->Contains(joint)) m_restricting->GetMask().Add(joint);
  return &m_globals[joint];
}

const CMatrix* Skeleton::GetMatrices(const ORVO::Anim::Pose::Mask* mask) const {
  if (m_numJoints == 0) return nullptr;
  Grow(mask);
  return m_globals;
}

void Skeleton::StorePose(float* pose, const ORVO::Anim::Pose::Mask* mask) {
  if (m_data == nullptr || m_globals == nullptr) return;
  // The replacement comes before GetMatrices, because Grow takes a null mask for the whole
  // skeleton and would undo the restriction.
  if (mask == nullptr) mask = RestrictingMask();
  // Changes the caller's buffer: storing the same pose twice at scale 2 would turn a root scale of
  // 1 into 2 and then 4.
  for (int axis = 0; axis < 3; ++axis) pose[kPoseScale + axis] *= m_scale;
  GetMatrices(mask);
  m_data->SQTToGlobal(pose, m_globals, mask);
}

void Skeleton::SetStillPose(const Partition* partition) {
  if (m_data == nullptr || m_globals == nullptr) return;
  const ORVO::Anim::Pose::Mask* mask = partition != nullptr ? &partition->GetMask() : RestrictingMask();
  float* pose = PoseBuffer::Output();
  m_data->GetStillPose(pose, mask);
  GetMatrices(mask);
  m_data->SQTToGlobal(pose, m_globals, mask);
}

void Skeleton::GetStillPose(float* pose, const ORVO::Anim::Pose::Mask* mask) const {
  if (m_data == nullptr) return;
  m_data->GetStillPose(pose, mask != nullptr ? mask : RestrictingMask());
}

void Skeleton::PrepForSkinning() const {
  if (s_pAnimationBuffer == nullptr || m_globals == nullptr) return;
  auto* skin = reinterpret_cast<kestrel::be_f32(*)[16]>(s_pAnimationBuffer);
  if (m_data != nullptr) {
    const ORVO::Anim::Pose::Mask* mask = RestrictingMask();
    GetMatrices(mask);
    m_data->GlobalToSkin(m_globals, skin, mask);
    return;
  }
  // Without data the matrices are copied transposed: the translation in row 3 of a row-vector
  // matrix lands in elements 3, 7 and 11. The count is capped so that the copy cannot run past the
  // buffer.
  const int count = m_numJoints < kAnimationBufferMatrices ? m_numJoints : kAnimationBufferMatrices;
  for (int joint = 0; joint < count; ++joint) {
    for (int row = 0; row < 4; ++row) {
      for (int column = 0; column < 4; ++column) skin[joint][4 * row + column] = m_globals[joint].m[column][row];
    }
  }
}

void Skeleton::SetActivePartition(const Partition* partition) {
  if (partition == nullptr) {
    m_restricting = nullptr;
    return;
  }
  m_ownPartition = *partition;
  m_restricting = &m_ownPartition;
}

int Skeleton::AddJoint(const char* name, const CMatrix& matrix) {
  if (m_data != nullptr || m_numJoints >= kMaxJoints || name == nullptr) return -1;
  // Room for all kMaxJoints is taken at once, so matrix pointers handed out earlier stay valid as
  // joints are added. The first joint gets index 0, the 80th index 79, and the next call returns
  // -1.
  if (m_globals == nullptr) {
    m_globals = static_cast<CMatrix*>(VOP_alloc("Skeleton::AddJoint", kMaxJoints * sizeof(CMatrix), 0x400));
    m_addedIds = static_cast<uint32_t*>(VOP_alloc("Skeleton::AddJoint", kMaxJoints * sizeof(uint32_t), 0x400));
    if (m_globals == nullptr || m_addedIds == nullptr) return -1;
  }
  m_addedIds[m_numJoints] = ZQ::CRC32::CalcString(name);
  m_globals[m_numJoints] = matrix;
  return m_numJoints++;
}

void Skeleton::SetJointMatrix(int joint, const CMatrix& matrix) {
  if (joint >= 0 && joint < m_numJoints) m_globals[joint] = matrix;
}

}  // namespace ORVO::Character
