#pragma once
// The title movie a cold start shows before the reminders: the front end's "title"
// package played on movie level 2 over the start-up movie, its frames drawn on the
// orthographic draw context while the UI runs, the controllers' buttons and pointers
// fed to it as the front end feeds them, until the movie unloads itself (after a choice on its buttons,
// or on its own once it has waited). Main thread.

#include <cstdint>

inline constexpr char kTitleMovie[] = "title";
inline constexpr char kTitleMovieLevel[] = "_level2";
inline constexpr int32_t kTitleMovieLevelNumber = 2;
// The most frames the title may take; a movie that never leaves is cut off there.
inline constexpr int32_t kTitleMovieMostFrames = 900;
// Loads and links the title on its level, with the controllers' buttons forgotten, and
// starts the UI (CUIManager::Initialize) that draws it; false, with no UI started,
// when its package is missing or refused (the level stays empty).
bool LoadTitleMovie();
// One presented frame of the title: reset and power, input, the HOME menu, the movies
// advanced by a tick's milliseconds and drawn. False once the title has left its
// level.
bool TitleMovieFrame();
// Unloads the title's level (a title cut off leaves now) and shuts the UI down.
void EndTitleMovie();
// The whole title: loaded, played frame by frame until it leaves and ended, then black
// frames (ClearScreen).
void ShowTitleMovie();
