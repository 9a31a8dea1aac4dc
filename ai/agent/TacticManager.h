#pragma once
// The level's tactics lists: the handler of the level stream's "TacticsListType"
// records (ai/agent/TacticsListFields.h) and the owner of every list, from the stream's
// notification to the level's end. A list holds the tactics its record names, each
// found in the registration list by its name's CRC; the names none registered are
// reported and left out. The rooms that make tactics register them when their classes
// come up (ai/tactics/TacticRegistration.h, ai/crews/TacticVehiclePathFinder.h); the list
// outlives every level. Life cycle from the global AI. Main thread only.

#include <cstdint>

#include "core/ResourceManager.h"

class ITactic;
class TacticsList;

class TacticManager : public Vantor::ResourceManager::Handler {
 public:
  // Creates the manager and registers it for "TacticsListType" records (start-up;
  // again is harmless).
  static void InitClass();
  static void Startup() {}
  static void Reset() {}
  // Frees every list.
  static void Shutdown();
  // Null before InitClass.
  static TacticManager* GetInstance();
  // What a key of the registration list gives: the tactic's singleton, or a variant
  // of it with the flag the key asks for.
  using TacticGetter = ITactic* (*)();
  static constexpr int kMaxRegisteredTactics = 48;
  // Registers the tactic's getter under the key (the CRC-32 of the name lists give
  // it); a key registered again takes the new getter. False, with a message, when the
  // list holds kMaxRegisteredTactics keys already.
  static bool RegisterTactic(uint32_t key, TacticGetter getter);
  // The tactic registered under the name CRC; null when none is.
  static ITactic* GetTacticByCRC(unsigned int crc);

  // The first list whose name CRC is crc; without one the first list; null when the
  // level has no list. The agent's name only labels the request.
  TacticsList* GetTacticList(unsigned int crc, const char* name) const;
  int32_t GetNumLists() const { return m_filled; }

  // Room for the announced lists, each empty; the lists before go.
  void Notify(const Vantor::ResourceManager::Id& type, const Vantor::ResourceManager::NotifyParams& params) override;
  // The next list takes the resource id as its name CRC; a list beyond the announced
  // count is refused (reported).
  bool BeginResource(const Vantor::ResourceManager::Id& type, int resource) override;
  // The "Tactic" field: each name in order joins the current list when the registry
  // knows it; unknown names and those past the sixteenth are reported and left out.
  void ProcessField(const Vantor::ResourceManager::Id& type, int resource,
                    const Vantor::ResourceManager::Field& field) override;
  void EndResource(const Vantor::ResourceManager::Id& type, int resource) override;

 private:
  void Free();

  TacticsList* m_lists = nullptr;
  int32_t m_count = 0;   // announced by Notify
  int32_t m_filled = 0;
  TacticsList* m_current = nullptr;
};
