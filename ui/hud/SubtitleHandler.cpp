#include "ui/hud/SubtitleHandler.h"

void SubtitleHandler::StartupSubtitles() {}
void SubtitleHandler::ShutdownSubtitles() {}
void SubtitleHandler::UpdateSubtitles(float) {}
void SubtitleHandler::Draw() {}
