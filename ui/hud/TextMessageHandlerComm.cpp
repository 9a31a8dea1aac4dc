// The team phrases of the d-pad communication menu: what each side reads and the
// sound alias spoken with it.
#include <cstdio>

#include "audio/GameSoundEvents.h"
#include "core/CRC32.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "scene/SceneNode.h"
#include "ui/hud/TextMessageHandler.h"

namespace {

// `text` is what players read and `aliasWord` ends the sound alias. They are separate because they
// can differ: "Nice shot!" is spoken as GoodShot and "Wouhou!" as Cheer.
struct Phrase {
  const char* text;
  const char* aliasWord;
};
// Indexed by the value of MHMessageID, so the rows must keep the enum's order, with team phrases
// at 0 to 14 and chat from 15.
constexpr Phrase kPhrases[TextMessageHandler::kNumCommMessages] = {
    {"Taking fire!", "TakingFire"},      {"Follow me!", "FollowMe"},         {"Cover me!", "CoverMe"},
    {"I need backup!", "NeedBackup"},    {"I'm on defense", "ImOnDefense"},  {"I'm on offense", "ImOnOffense"},
    {"Affirmative", "Affirmative"},      {"No", "No"},                       {"Enemy spotted!", "EnemySpotted"},
    {"Target in sight", "TargetInSight"}, {"Sniper!", "Sniper"},             {"Fire in the hole!", "FireInTheHole"},
    {"Take Cover!", "TakeCover"},        {"Area clear", "AreaClear"},        {"On my way", "OnMyWay"},
    {"Hello all!", "HelloAll"},          {"Good game!", "GoodGame"},         {"Nice shot!", "GoodShot"},
    {"Wouhou!", "Cheer"},                {"Sorry!", "Sorry"},                {"Thanks!", "Thanks"},
    {"Leaving the game...", "LeavingGame"}};

// The phrase a listener of `receiverTeam` may take from a sender of `senderTeam`:
// chat reaches everyone, a team phrase the sender's team and team 0; null otherwise.
const Phrase* PhraseFor(TextMessageHandler::MHMessageID id, int senderTeam, int receiverTeam) {
  const int index = static_cast<int>(id);
  // An id can be cast from any integer, so the range is checked before the table is indexed.
  if (index < 0 || index >= TextMessageHandler::kNumCommMessages) return nullptr;
  if (index >= TextMessageHandler::kFirstChatMessage) return &kPhrases[index];
  // FollowMe (1) sent by team 1 reaches receivers 1 and 0, while receiver 2 gets null. GoodGame
  // (16) has already returned above for all of them.
  if (senderTeam == receiverTeam || receiverTeam == 0) return &kPhrases[index];
  return nullptr;
}

// Any number without a case, 0 included, gives the US voice; ClassWord falls back to INFANTRY in
// the same way.
const char* NationWord(int32_t nationality) {
  switch (nationality) {
    case 1: return "UK";
    case 2: return "RU";
    case 3: return "GE";
    default: return "US";
  }
}

const char* ClassWord(int32_t mpClass) {
  switch (mpClass) {
    case 1: return "SNIPER";
    case 2: return "HEAVYWEAPONS";
    case 3: return "RIFLEMAN";
    case 4: return "GENERAL";
    default: return "INFANTRY";
  }
}

}  // namespace

const char* TextMessageHandler::GetCommTextByID(MHMessageID id, int senderTeam, int receiverTeam) {
  const Phrase* phrase = PhraseFor(id, senderTeam, receiverTeam);
  return phrase != nullptr ? phrase->text : nullptr;
}

bool TextMessageHandler::GetCommAudioAliasByID(char* buffer, MHMessageID id, IAvatarContext* sender,
                                               int listenerTeam) {
  // Emptied before the first check, so each false return leaves an empty text. The buffer itself
  // must not be null.
  buffer[0] = '\0';
  if (sender == nullptr) return false;
  const Phrase* phrase = PhraseFor(id, sender->GetTeamEnum(), listenerTeam);
  if (phrase == nullptr) return false;
  // Nationality 3, class 1 and TakingFire give "MP_GE_SNIPER_TakingFire".
  std::snprintf(buffer, kCommAliasBytes, "%s_%s_%s_%s", "MP", NationWord(sender->GetNationality()),
                ClassWord(sender->GetCurrentMPClass()), phrase->aliasWord);
  return true;
}

void TextMessageHandler::PlayCommAudioByID(MHMessageID id, IAvatarContext* sender) {
  char alias[kCommAliasBytes];
  for (int index = 0; index < CScene::g_scene.GetNumAvatars(); ++index) {
    SceneNode* avatar = CScene::g_scene.GetAvatar(index);
    if (avatar == nullptr || avatar->GetRole() != SceneRole::MultiplayerPlayer) continue;
    const IAvatarContext* listener = SceneNodeCast<IAvatarContext>(avatar);
    // A null sender fails here for every listener, so the loop ends without a sound.
    if (listener == nullptr || !GetCommAudioAliasByID(alias, id, sender, listener->GetTeamEnum())) continue;
    // No emitter: the phrase is heard the same in every view.
    SoundAliasEvent(ZQ::CRC32::CalcString(alias), SceneNodeSoundEmitter{}, 1.0f).SendEvent();
    // Stopping at the first listener who may hear it keeps the phrase from playing once per player
    // when several share the console.
    return;
  }
}
