#pragma once
// Points the front end's load/save handler (ui/frontend/UILoadSaveHandler.h) at the
// load/save manager, and lets the manager show its storage messages through the
// front end's movie. Called once at start-up.

void FillLoadSaveJobs();
