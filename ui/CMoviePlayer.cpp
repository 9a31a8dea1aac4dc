#include "ui/CMoviePlayer.h"

void CMoviePlayer::InitClass() {}

bool CMoviePlayer::SetMovieFilename(const char*) { return false; }

void CMoviePlayer::PlayMovie(void*, int32_t, FrameCallback) {}

void CMoviePlayer::Pause() { m_paused = true; }

void CMoviePlayer::UnPause() { m_paused = false; }
