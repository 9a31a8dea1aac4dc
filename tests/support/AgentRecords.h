#pragma once
// The records every soldier's agent starts from, for a test: the level's archetypes and
// tactics lists, read through the level stream into the archetype and tactic managers
// (made when missing, the tactics registered as the AI's class start-up registers
// them) as a level load reads them. EnsureAgentRecords gives a level
// that lacks them the least it needs: an archetype of full health (100) that sees all
// round, leads and remembers a target for a second, its other values 0 (no targeting
// range, no bursts, no aim lag), when it has no archetype record, and a tactics list of no tactics when it
// has no list. ForgetAgentRecords forgets them all, as the level's end does.

#include <gtest/gtest.h>

#include <string>

#include "ai/agent/CArchetypeManager.h"
#include "ai/agent/TacticManager.h"
#include "ai/tactics/TacticRegistration.h"
#include "tests/support/LevelStreamParse.h"
#include "tools/writers/ArchetypeWriter.h"
#include "tools/writers/LevelStreamWriter.h"
#include "tools/writers/TacticsListWriter.h"

namespace testsupport {

inline void EnsureAgentRecords() {
  using AI::Archetype::CArchetypeManager;
  ASSERT_TRUE(CArchetypeManager::InitClass());
  TacticManager::InitClass();
  AI::RegisterTactics();
  kestrel::tools::LevelStreamDescription description;
  kestrel::tools::LevelStreamResource resource;
  std::string error;
  if (CArchetypeManager::GetSingleton()->GetNumArchetypes() == 0) {
    ASSERT_TRUE(kestrel::tools::MakeArchetypeResource("TestSoldier", {"health=100", "fov=360", "lead=1", "memory=1"}, resource, error)) << error;
    description.resources.push_back(resource);
  }
  if (TacticManager::GetInstance()->GetNumLists() == 0) {
    ASSERT_TRUE(kestrel::tools::MakeTacticsListResource("TestTactics", {}, resource, error)) << error;
    description.resources.push_back(resource);
  }
  if (!description.resources.empty()) ParseLevelStream(kestrel::tools::BuildLevelStream(description));
}

inline void ForgetAgentRecords() {
  TacticManager::Shutdown();
  AI::Archetype::CArchetypeManager::Shutdown();
}

}  // namespace testsupport
