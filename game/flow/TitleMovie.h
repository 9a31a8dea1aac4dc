#pragma once
// The title movie a cold start shows before the reminders: the front end's "title"
// package played on movie level 2 over the start-up movie, its frames drawn on the
// orthographic draw context by the UI manager, which feeds it the controllers' buttons
// and pointers as in every other frame of the front end, until the movie unloads
// itself (after a choice on its buttons, or on its own once it has waited). Main
// thread.

#include <cstdint>

inline constexpr char kTitleMovie[] = "title";
inline constexpr char kTitleMovieLevel[] = "_level2";
inline constexpr int32_t kTitleMovieLevelNumber = 2;
// The most frames the title may take; a movie that never leaves is cut off there.
inline constexpr int32_t kTitleMovieMostFrames = 900;
// Loads and links the title on its level and starts the UI that feeds and draws it
// when it is not running (CUIManager::Initialize); the title's first frame sends the
// pointers. False, with no UI started, when its package is missing or refused (the
// level stays empty).
bool LoadTitleMovie();
// One presented frame of the title: reset and power, input, the HOME menu, a frame of
// the UI manager (input to the movies, the movies advanced by a tick's milliseconds
// while the HOME menu is closed, then drawn), then the load/save manager's frame, which
// hands the title the answer of the save-memory check its first frame started. False
// once the title has left its level.
bool TitleMovieFrame();
// Waits for a save-memory job still running and hands its answer on, then unloads the
// title's level (a title cut off leaves now) and shuts the UI down if the title started
// it.
void EndTitleMovie();
// The whole title: loaded, played frame by frame until it leaves and ended, then black
// frames (ClearScreen).
void ShowTitleMovie();
