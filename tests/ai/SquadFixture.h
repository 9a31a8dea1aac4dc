#pragma once
// A test's squads: squad definitions and objective points from the level writer's
// `squad` and `objective` words, made by the trigger table as the scripting system
// does (the squads by their property callback) and started by the level-start event,
// on the fixture's 40 x 40 floor; soldiers' agents with bodies that stand where the
// test puts them, join squads by id and take the events their squad hands them.

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ai/squads/Gps.h"
#include "ai/squads/GpsManager.h"
#include "ai/agent/GpsMemberController.h"
#include "ai/squads/ObjectiveController.h"
#include "ai/squads/ObjectiveManager.h"
#include "ai/squads/ObjectivePoint.h"
#include "ai/agent/SoldierAI.h"
#include "tests/support/AgentRecords.h"
#include "tests/ai/PointFixture.h"
#include "tools/writers/SquadWriter.h"

namespace navtest {

// A soldier's body: placed by the test, it logs the events it receives and hands
// damage and heals to its agent's health.
class MemberNode : public SceneNode, public IEventReceiver {
 public:
  IEventReceiver* GetEventReceiver() override { return this; }
  bool HandleEventOrMessage(IEvent& event) override {
    events.push_back(event.GetUID());
    if (agent != nullptr) agent->GetHealthController().HandleEvent(event, *agent);
    return true;
  }
  void Place(const CVector3& at) {
    CMatrix place(true);
    place.SetPos(at);
    SetTMLocalToWorld(place);
  }
  SoldierAI* agent = nullptr;
  std::vector<uint32_t> events;
};

struct Member {
  MemberNode node;
  SoldierAI agent;
};

class SquadFixture : public PointFixture {
 protected:
  void SetUp() override {
    PointFixture::SetUp();
    AI::ObjectivePoint::InitClass();
    AI::ObjectiveController::InitClass();
    GpsManager::InitClass();
    AI::ObjectiveManager::Instance().Init(8);
    GpsManager::Instance().Init(8);
  }
  void TearDown() override {
    m_members.clear();
    testsupport::ForgetAgentRecords();
    PlacedTriggers::Shutdown();
    GpsManager::Instance().Shutdown();
    AI::ObjectiveManager::Instance().Shutdown();
    PointFixture::TearDown();
  }

  static std::vector<std::string> Words(const std::string& line, std::string& name) {
    std::istringstream in(line);
    std::string word;
    in >> name;
    std::vector<std::string> words;
    while (in >> word) words.push_back(word);
    return words;
  }
  // Squad lines (NAME X Y Z HEADING KEY=VALUE...) and objective lines, made and started,
  // with the rigs of the rig lines given.
  void LoadSquads(const std::vector<std::string>& squads, const std::vector<std::string>& objectives = {},
                  const std::vector<std::string>& rigLines = {}) {
    std::vector<kestrel::tools::PropertyRecordSource> records;
    for (const std::string& line : squads) {
      std::string name, error;
      kestrel::tools::PropertyRecordSource record;
      ASSERT_TRUE(kestrel::tools::MakeSquadRecord(name, Words(line, name), record, error)) << error;
      records.push_back(record);
    }
    for (const std::string& line : objectives) {
      std::string name, error;
      kestrel::tools::PropertyRecordSource record;
      ASSERT_TRUE(kestrel::tools::MakeObjectivePointRecord(name, Words(line, name), record, error)) << error;
      records.push_back(record);
    }
    LoadPoints(rigLines, {}, records);
  }
  // A soldier of the team standing at the position, joined to the squad of the name.
  Member& AddMember(const char* squad, const CVector3& at, int32_t team = 2) {
    m_members.push_back(std::make_unique<Member>());
    Member& member = *m_members.back();
    member.node.agent = &member.agent;
    member.node.Place(at);
    member.agent.SetTeam(team);
    testsupport::EnsureAgentRecords();
    member.agent.Init(&member.node, ZQ::CRC32::CalcString(squad), 0);
    return member;
  }
  static Gps* Squad(const char* name) { return GpsManager::Instance().GetSquad(ZQ::CRC32::CalcString(name)); }

  std::vector<std::unique_ptr<Member>> m_members;
};

}  // namespace navtest
