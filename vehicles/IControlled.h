#pragma once
// An entity that controllers drive (the player, a vehicle): an ordered list of at most
// four controllers, which the list owns. Its nodes are the entity's own, so adding and
// removing never allocates. Main thread.

#include "vehicles/IControlContext.h"

class CVehicle;
class Player;

class IControlled {
 public:
  static constexpr int kMaxControllers = 4;

  IControlled();
  IControlled(const IControlled&) = delete;
  IControlled& operator=(const IControlled&) = delete;
  // Destroys every controller of the list, front to back.
  virtual ~IControlled();

  // Appends the controller; false (and the controller stays the caller's) when the
  // list already holds four, or for null.
  virtual bool AddController(IControlContext* controller);
  // Unlinks the first node holding the controller, then destroys the controller
  // whether or not it was in the list (null: nothing).
  virtual void RemoveController(IControlContext* controller);
  // Moves the other entity's controllers, front to back, to the end of this list;
  // none is destroyed. Controllers that find no free node here stay with the other.
  virtual void InheritControllers(IControlled& other);
  // The controller at the index from the front; null outside 0 .. count - 1.
  virtual IControlContext* GetController(int index) const;
  virtual int GetNumControllers() const { return m_count; }
  virtual CVehicle* AsVehicle() { return nullptr; }
  virtual const CVehicle* AsVehicle() const { return nullptr; }
  virtual Player* AsPlayer() { return nullptr; }
  virtual const Player* AsPlayer() const { return nullptr; }

  // The per-frame driving: PreUpdate on each controller from the front, stopping as
  // soon as a controller changed the count; PostUpdate on each after the update.
  void PreUpdateControllers(float frames);
  void PostUpdateControllers();

 private:
  struct Node {
    Node* previous = nullptr;
    Node* next = nullptr;
    IControlContext* value = nullptr;
  };
  Node* TakeFreeNode();
  void Unlink(Node& node);

  int m_count = 0;
  Node m_nodes[kMaxControllers];
  Node* m_freeHead = nullptr;
  Node* m_first = nullptr;
  Node* m_last = nullptr;
};
