#pragma once
// Camera attach points placed by level designers as "CameraAttachNode" properties: a
// table of up to 32 placed trigger objects per level, looked up by the id in their
// property record; the player's free-fly camera takes their matrix. The count starts
// again from 0 at every restart and at level end. Main thread only.

#include <cstdint>

class CMatrix;
class TriggerObject;

class CameraAttachNode {
 public:
  static constexpr int kMaxNodes = 32;
  // The property field holding a node's id.
  static constexpr uint32_t kIdField = 0xD260014A;

  // The property-creation callback of "CameraAttachNode" properties: the next free
  // node takes the trigger object; the 33rd and later of a level are ignored.
  static void LoadCameraAttachNodePropertiesTrigger(TriggerObject* trigger);
  // The first node in table order whose trigger's id field equals the id, or null.
  static CameraAttachNode* GetAttachNode(int32_t id);
  // Restart and level end: no node in use.
  static void Reset() { s_nNumNodes = 0; }
  // Every entry empty: the table's state at start-up.
  static void InitNodes();
  // The "CameraAttachNode" property callback's registration, and taking it back.
  static void RegisterPropertyCallback();
  static void UnregisterPropertyCallback();
  static int GetNumNodes() { return s_nNumNodes; }

  // The trigger's rotation with its position as the position row.
  void GetMatrix(CMatrix& matrix) const;
  TriggerObject* GetTriggerObject() const { return m_pTriggerObject; }

 private:
  TriggerObject* m_pTriggerObject = nullptr;

  static CameraAttachNode s_aCameraAttachNodes[kMaxNodes];
  static int s_nNumNodes;
};
