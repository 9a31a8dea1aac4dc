#pragma once
// The table that maps squad ids to their objective controllers, so that objective
// points find their squad's controller and checkpoints name a controller by its
// index. Sized for the level's squad count when the level starts (the global AI's
// start-up), emptied at a restart and freed at the level's end. Main thread only.

#include <cstdint>

namespace AI {

class ObjectiveController;

class ObjectiveManager {
 public:
  struct Registration {
    uint32_t squadId = 0;
    ObjectiveController* controller = nullptr;
  };

  // The singleton, made empty on first use.
  static ObjectiveManager& Instance();

  // Room for the level's squad count, no registration.
  void Init(int32_t capacity);
  // Forgets every registration.
  void Reset();
  // Forgets the registrations and frees the table.
  void Shutdown();

  // Appends a registration; its index, or -1 (reported) when the table is full.
  int32_t Register(uint32_t squadId, ObjectiveController* controller);
  // Takes the controller's registration away (a squad being destroyed), closing the
  // gap.
  void Unregister(const ObjectiveController* controller);
  // The controller of the first registration of the squad id; null for none.
  ObjectiveController* FindController(uint32_t squadId) const;
  // The controller registered at the index; null outside the table.
  ObjectiveController* GetController(int32_t index) const;
  // The index of the controller's registration; -1 for none.
  int32_t IndexOf(const ObjectiveController* controller) const;
  int32_t GetCount() const { return m_count; }
  int32_t GetCapacity() const { return m_capacity; }

 private:
  Registration* m_table = nullptr;
  int32_t m_capacity = 0;
  int32_t m_count = 0;
};

}  // namespace AI
