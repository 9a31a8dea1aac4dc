#pragma once
// The disc's profile movie (profiles.vyxs) on level 0, worked as a player works the
// front end's memory-card screens: its buttons are its script functions, the storage
// messages the game hands it show in its alert text, and the player answers each
// question the screen shows. Header only, for the app tests that save and load
// through the menus.

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "game/flow/GameLoop.h"
#include "save/CLoadSaveMgr.h"
#include "ui/CStaticScreen.h"
#include "ui/CUIManager.h"
#include "ui/frontend/CVyxManager.h"
#include "vui/Vyx.h"
#include "vui/VyxHost.h"

namespace kestrel::test {

inline std::string MovieVariable(const char* name) {
  char text[256] = {};
  VyxGetVariableText(0, name, text, sizeof text);
  return text;
}

// A press of one of the movie's buttons: its function called with `argument`.
inline void Press(const char* function, const char* argument = nullptr) {
  const char* arguments[] = {argument};
  ASSERT_TRUE(VyxCallFunction(function, nullptr, 0, nullptr, argument != nullptr ? 1 : 0, arguments));
}

// What the movie's query answers (the player frees the text).
inline std::string MovieQuery(const char* name) {
  char* reply = gVyxFuncs.loadVariables(name);
  std::string text = reply != nullptr ? reply : "(null)";
  CVyxManager::VyxMemFree(reply);
  return text;
}

// Plays frames until the movie's variable `name` changes (its callback noted the job's
// answer; a test that repeats a job first resets it through the callback). The game hands the movie
// each storage message, which it shows in its alert text (and notes in "shown");
// once a question is on the screen (the manager then takes an answer) the player
// answers it with the next of `answers` (options numbered in the order shown). The
// message ids the movie showed, in order.
inline std::vector<uint32_t> PlayUntilAnswered(const char* name, std::deque<int> answers) {
  StorageMessages& messages = CLoadSaveMgr::GetSingleton()->Messages();
  const size_t shownBefore = MovieVariable("shown").size();
  const std::string before = MovieVariable(name);
  for (int frame = 0; frame < 3000 && MovieVariable(name) == before; ++frame) {
    Gameloop_Update(&g_StaticScreen);
    if (messages.CurrentMessage().needsReply != 0 && messages.messageDrawn.load() && !answers.empty() &&
        MovieVariable("answered") != MovieVariable("alertCount")) {
      Press("answer", std::to_string(answers.front()).c_str());
      answers.pop_front();
    }
  }
  EXPECT_NE(MovieVariable(name), before) << "the movie was never called back";
  std::vector<uint32_t> shown;
  const std::string list = MovieVariable("shown").substr(shownBefore);
  for (size_t at = 0; at < list.size();) {
    const size_t comma = list.find(',', at);
    shown.push_back(static_cast<uint32_t>(std::stoul(list.substr(at, comma - at))));
    at = comma == std::string::npos ? list.size() : comma + 1;
  }
  return shown;
}

// Puts `movie` on level 0 in place of what it holds (the unloading takes a tick of
// the movies).
inline void PutOnLevel0(const char* movie) {
  CVyxManager::LoadScreen("", "_level0");
  for (int frame = 0; frame < 60 && VyxDebugIsPlaying(0) >= 0; ++frame) Gameloop_Update(&g_StaticScreen);
  ASSERT_LT(VyxDebugIsPlaying(0), 0);
  ASSERT_TRUE(CVyxManager::LoadScreenNow(movie, "_level0"));
}

// The profile movie on level 0 with the UI manager running, once the save memory's
// work has ended (a command sent while a job runs is dropped).
inline void ShowProfileMovie() {
  CUIManager::Initialize();
  CLoadSaveMgr* manager = CLoadSaveMgr::GetSingleton();
  for (int frame = 0; frame < 3000 && manager->IsBusy(); ++frame) Gameloop_Update(&g_StaticScreen);
  ASSERT_FALSE(manager->IsBusy());
  PutOnLevel0("profiles");
  for (int frame = 0; frame < 60 && MovieVariable("ready").empty(); ++frame) Gameloop_Update(&g_StaticScreen);
  ASSERT_EQ(MovieVariable("ready"), "1");
  // The movie asked that the questions wait for the player's answers.
  ASSERT_FALSE(manager->Messages().useDefaultReplies.load());
}

}  // namespace kestrel::test
