#pragma once
// Fills the hooks through which core/ and game/ reach animation: the level stream's
// animation-graph states loaded in their resource's memory, and the streamed bank
// sequence a checkpoint saves and restores. the start-up fills it with the other
// folders' hooks.

void FillAnimServices();
