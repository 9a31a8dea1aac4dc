#pragma once
// What the path finder keeps per navigation area: objects registered at a position
// (the rigs, which become bridges of the search) form a doubly linked list per area,
// headed by an AreaPathNodeObjectHead. Main thread only.

#include <cstdint>

#include "core/CVector3.h"

namespace AI::Pathfinding {

class IAreaPathNodeObject {
 public:
  virtual ~IAreaPathNodeObject() = default;
  // What the object is: rigs answer kRigPathNodeType, the list head 0.
  virtual uint32_t PNO_GetType() const = 0;
  virtual CVector3 PNO_GetPosition() const = 0;
  virtual void PNO_SetNext(IAreaPathNodeObject* next) = 0;
  virtual void PNO_SetPrev(IAreaPathNodeObject* previous) = 0;
  virtual IAreaPathNodeObject* PNO_GetNext() const = 0;
  virtual IAreaPathNodeObject* PNO_GetPrev() const = 0;
};

// The type of rigs: the CRC-32 of "RuntimeRig". The search takes only objects of this
// type for rigs.
inline constexpr uint32_t kRigPathNodeType = 0x7369CABC;

// The head of one area's list: it holds the first object only.
class AreaPathNodeObjectHead : public IAreaPathNodeObject {
 public:
  uint32_t PNO_GetType() const override { return 0; }
  CVector3 PNO_GetPosition() const override { return {0.0f, 0.0f, 0.0f}; }
  void PNO_SetNext(IAreaPathNodeObject* next) override { m_next = next; }
  void PNO_SetPrev(IAreaPathNodeObject*) override {}
  IAreaPathNodeObject* PNO_GetNext() const override { return m_next; }
  IAreaPathNodeObject* PNO_GetPrev() const override { return nullptr; }

 private:
  IAreaPathNodeObject* m_next = nullptr;
};

}  // namespace AI::Pathfinding
