/*
 * Collects trigger objects in a fixed table as their properties are created, and turns a chosen
 * one into a camera matrix. The callback has to be registered before those properties are created,
 * because it is what adds entries. The count decides which entries are in use, and the triggers
 * are referred to, never deleted here.
 */
#include "objects/CameraAttachNode.h"

#include "core/CMatrix.h"
#include "core/ProgramObject.h"
#include "scriptobjects/PropertyCreationCallbackObject.h"
#include "scriptobjects/TriggerObject.h"

CameraAttachNode CameraAttachNode::s_aCameraAttachNodes[kMaxNodes];
int CameraAttachNode::s_nNumNodes = 0;

namespace {

// Placed "CameraAttachNode" properties reach their callback without any registration
// at level time.
constinit ProgramObject<PropertyCreationCallbackObject> s_cameraAttachNodeProperty;

}  // namespace

void CameraAttachNode::InitNodes() {
  // Unlike Reset, this also clears the pointers.
  for (CameraAttachNode& node : s_aCameraAttachNodes) node.m_pTriggerObject = nullptr;
  s_nNumNodes = 0;
}

void CameraAttachNode::RegisterPropertyCallback() {
  s_cameraAttachNodeProperty.Construct("CameraAttachNode", &CameraAttachNode::LoadCameraAttachNodePropertiesTrigger);
}

void CameraAttachNode::UnregisterPropertyCallback() { s_cameraAttachNodeProperty.Destroy(); }

void CameraAttachNode::LoadCameraAttachNodePropertiesTrigger(TriggerObject* trigger) {
  if (s_nNumNodes >= kMaxNodes) return;
  s_aCameraAttachNodes[s_nNumNodes++].m_pTriggerObject = trigger;
}

CameraAttachNode* CameraAttachNode::GetAttachNode(int32_t id) {
  // Entries past the count hold the previous level's triggers: only those in use count.
  for (int i = 0; i < s_nNumNodes; ++i) {
    CameraAttachNode& node = s_aCameraAttachNodes[i];
    // Ids are not checked for duplicates on loading; the node loaded first wins.
    if (node.m_pTriggerObject != nullptr && node.m_pTriggerObject->GetProperty().GetInt(kIdField) == id) return &node;
  }
  return nullptr;
}

void CameraAttachNode::GetMatrix(CMatrix& matrix) const {
  // Without a trigger the caller's matrix stays unchanged, so it should hold a usable value
  // beforehand.
  if (m_pTriggerObject == nullptr) return;
  CVector3 position;
  m_pTriggerObject->GetRotationMatrix(matrix);
  m_pTriggerObject->GetPosition(position);
  matrix.SetPos(position);
}
