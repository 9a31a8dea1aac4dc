#pragma once
// Scripted sequences: named, ordered lists of actions that the level places as
// property records (class names beginning "Action_", one record per action, each
// naming its sequence and its index). The sequence map holds every sequence of the
// level by id (the CRC-32 of its name), from level load to level end; a restart
// destroys them and the trigger table creates them again from the records. Actors
// (objects/IGagActor.h) run them: the run loop runs the actions in index order within
// one call until an action blocks, and the actor resumes it later with NextAction.
// Main thread only.

#include <cstdint>
#include <utility>
#include <vector>

#include "core/ClassAllocation.h"
#include "objects/IGagActor.h"

class TriggerObject;

// The base of every sequence action, made from its record by the creation table.
class CScriptedGagAction {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  static constexpr const char* STOPPED = "Stopped";
  static constexpr const char* RUNNING = "Running";

  using CreateFunction = CScriptedGagAction* (*)(TriggerObject& record);
  struct CreationEntry {
    uint32_t key;  // the CRC-32 of the record's class name
    CreateFunction create;
  };

  CScriptedGagAction() = default;
  CScriptedGagAction(const CScriptedGagAction&) = delete;
  CScriptedGagAction& operator=(const CScriptedGagAction&) = delete;
  virtual ~CScriptedGagAction() = default;

  // Runs the action for the actor. An action blocks the sequence by clearing the
  // continue flag, having arranged for the actor to resume it later.
  virtual void StartGagAction(IGagActor& actor, bool& carryOn) = 0;

  // The action's StartGagAction, with the status "Running" meanwhile.
  void StartAction(IGagActor& actor, bool& carryOn);
  const char* GetStatus() const { return m_status; }

  // The action the first creation-table entry with the key makes from the record;
  // null when no entry has the key.
  static CScriptedGagAction* CreateGagAction(unsigned int key, TriggerObject& record);
  // Destroys an action made by CreateGagAction (null is ignored).
  static void DestroyGagAction(CScriptedGagAction* action);

  // The creation table: the action classes this program builds.
  static const CreationEntry g_CreationMap[];
  static const int g_CreationMapSize;

 private:
  const char* m_status = STOPPED;
};

class CScriptedGag {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  explicit CScriptedGag(uint32_t id) : m_id(id) {}
  // Destroys its actions.
  ~CScriptedGag();
  CScriptedGag(const CScriptedGag&) = delete;
  CScriptedGag& operator=(const CScriptedGag&) = delete;

  // Level load: an empty sequence map (before the trigger table creates the actions);
  // from then on actors find and run the sequences (objects/ObjectSteps.h).
  static void InitGagActions();
  // Level restart: every sequence destroyed; the map stays, empty.
  static void UnregisterAllGagActions();
  // Level end: every sequence and the map destroyed.
  static void ShutdownGagActions();

  // Files the action (null: a record whose class made none) under the sequence of
  // that name at the index, creating the sequence when the map lacks it. Nothing
  // without a map.
  static void RegisterGagAction(CScriptedGagAction* action, const char* name, int index);
  // The sequence with that id, or null.
  static CScriptedGag* FindGag(uint32_t id);
  static bool IsValidGag(uint32_t id) { return FindGag(id) != nullptr; }
  static int GetNumGags();
  // Start the sequence (by name or id) on the actor at the index; a sequence the map
  // does not hold starts nothing.
  static void StartGag(IGagActor& actor, const char* name, int index);
  static void StartGag(IGagActor& actor, unsigned int id, int index);

  // Inserts the action at its index's sorted place; an index already present keeps
  // its place and takes the new action (the earlier one is destroyed).
  void RegisterAction(CScriptedGagAction* action, int index);
  // Makes this the actor's sequence at the index, then runs it (the awaited sound
  // stays).
  void StartAction(IGagActor& actor, int& index);
  // The index + 1, then StartAction.
  void NextAction(IGagActor& actor, int& index);
  // The run loop from the actor's action index.
  void RunFrom(IGagActor& actor);

  uint32_t GetId() const { return m_id; }
  int GetNumActions() const { return static_cast<int>(m_actions.size()); }
  // The index and action at a sorted position (the action may be null).
  int GetActionIndexAt(int position) const { return m_actions[static_cast<size_t>(position)].first; }
  CScriptedGagAction* GetActionAt(int position) const { return m_actions[static_cast<size_t>(position)].second; }

 private:
  std::vector<std::pair<int32_t, CScriptedGagAction*>> m_actions;
  uint32_t m_id;
};

// The property creation callback of "Action" records: reads the sequence name and
// index, makes the action of the record's class and files it with its sequence.
void AICreateGagAction(TriggerObject* record);
