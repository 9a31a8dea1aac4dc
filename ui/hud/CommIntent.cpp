/*
 * Builds the tree of team phrases behind the d-pad menu and hands out its root. Each linked node
 * has four transitions, one per direction, leading to a deeper node or to a leaf that carries one
 * phrase id. Up, up, left from the root passes requests1 and requests2 and ends on Affirmative.
 * There is one static tree for all callers, so a caller must keep its own place in it.
 */
#include "ui/hud/CommIntent.h"

namespace CommIntent {
namespace {

using ID = TextMessageHandler::MHMessageID;
using Node = MenuSys::TransitionMenuItem<CSM, Direction::kCount>;
using Leaf = MenuSys::DataMenuItem<CSM>;

// The tree's nodes and one leaf per phrase. The three further nodes are made but never
// linked: the menu has no third level.
struct Menu {
  Node root, requests1, requests2, requests3, statements1, statements2, statements3, chat1, chat2, chat3;
  // The id doubles as the index: Phrase casts it to an int, so each message must stand at the
  // position equal to its id's value. Out of order, a label would send a different phrase.
  CSM messages[TextMessageHandler::kNumCommMessages] = {
      CSM(ID::TakingFire),   CSM(ID::FollowMe),    CSM(ID::CoverMe),      CSM(ID::NeedBackup),
      CSM(ID::ImOnDefense),  CSM(ID::ImOnOffense), CSM(ID::Affirmative),  CSM(ID::No),
      CSM(ID::EnemySpotted), CSM(ID::TargetInSight), CSM(ID::Sniper),     CSM(ID::FireInTheHole),
      CSM(ID::TakeCover),    CSM(ID::AreaClear),   CSM(ID::OnMyWay),      CSM(ID::HelloAll),
      CSM(ID::GoodGame),     CSM(ID::NiceShot),    CSM(ID::Cheer),        CSM(ID::Sorry),
      CSM(ID::Thanks),       CSM(ID::LeavingGame)};
  // Each leaf points at the message of the same index inside this same object, so a Menu must not
  // be copied or moved.
  Leaf leaves[TextMessageHandler::kNumCommMessages] = {
      Leaf(&messages[0]),  Leaf(&messages[1]),  Leaf(&messages[2]),  Leaf(&messages[3]),  Leaf(&messages[4]),
      Leaf(&messages[5]),  Leaf(&messages[6]),  Leaf(&messages[7]),  Leaf(&messages[8]),  Leaf(&messages[9]),
      Leaf(&messages[10]), Leaf(&messages[11]), Leaf(&messages[12]), Leaf(&messages[13]), Leaf(&messages[14]),
      Leaf(&messages[15]), Leaf(&messages[16]), Leaf(&messages[17]), Leaf(&messages[18]), Leaf(&messages[19]),
      Leaf(&messages[20]), Leaf(&messages[21])};

  Leaf* Phrase(ID id) { return &leaves[static_cast<int>(id)]; }

  // One node's four transitions, left, right, up, down.
  struct Row {
    MenuItem* item;
    const char* name;
  };
  // A row's position is its direction. A row left out at the end would still compile and link a
  // null item and name.
  static void Link(Node& node, const Row (&rows)[Direction::kCount]) {
    for (int direction = 0; direction < Direction::kCount; ++direction) {
      node.AddMenuItem(direction, rows[direction].item, rows[direction].name);
    }
  }

  Menu() {
    Link(root, {{&chat1, "Chat"}, {Phrase(ID::TakingFire), "Taking Fire!"}, {&requests1, "Requests"},
                {&statements1, "Statements"}});
    // "MORE" lies in the direction that opened the sub-menu (up here, down for statements, left
    // for chat), so the same press twice reaches the second level.
    Link(requests1, {{Phrase(ID::CoverMe), "Cover Me"}, {Phrase(ID::NeedBackup), "Need Backup"},
                     {&requests2, "MORE"}, {Phrase(ID::FollowMe), "Follow Me"}});
    Link(requests2, {{Phrase(ID::Affirmative), "Affirmative"}, {Phrase(ID::No), "No"},
                     {Phrase(ID::ImOnDefense), "I'm on defense"}, {Phrase(ID::ImOnOffense), "I'm on offense"}});
    Link(statements1, {{Phrase(ID::TargetInSight), "Target in sight"}, {Phrase(ID::Sniper), "Sniper!"},
                       {Phrase(ID::EnemySpotted), "Enemy Spotted"}, {&statements2, "MORE"}});
    Link(statements2, {{Phrase(ID::AreaClear), "Area Clear"}, {Phrase(ID::OnMyWay), "On my way"},
                       {Phrase(ID::FireInTheHole), "Fire in the Hole!"}, {Phrase(ID::TakeCover), "Take Cover"}});
    Link(chat1, {{&chat2, "MORE"}, {Phrase(ID::NiceShot), "Nice Shot!"}, {Phrase(ID::HelloAll), "Hello All!"},
                 {Phrase(ID::GoodGame), "Good Game!"}});
    Link(chat2, {{Phrase(ID::Thanks), "Thanks"}, {Phrase(ID::LeavingGame), "Leaving the game"},
                 {Phrase(ID::Cheer), "Cheer"}, {Phrase(ID::Sorry), "Sorry"}});
  }
};

}  // namespace

MenuItem* BuildCommunicateIntentMenu() {
  static Menu menu;
  return &menu.root;
}

}  // namespace CommIntent
