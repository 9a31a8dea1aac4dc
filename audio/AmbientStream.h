#pragma once
// The level's ambient track heard: the track the game selects (AmbientTrack.h) plays
// from the level's sound folder as a stream ("<track>.str", sound/SndStreamFormat.h)
// on one stream channel of the sound engine, looping (the file is kept queued behind
// itself), faded in over the selection's fade-in and at the track's volume. A track
// whose file is not on the disc is said once and stays silent. Main thread.

// The channel's memory (with the front end's other sound memory).
void AmbientStream_InitMem();
void AmbientStream_FreeMem();
// Creates the channel once the engine has started; false when it cannot.
bool AmbientStream_Start();
// Per frame (time step in ticks): follows the track's selection and volume, keeps the
// loop queued.
void AmbientStream_Update(float timeStep);
// Destroys the channel (before the engine stops).
void AmbientStream_Stop();
// The channel's engine index while it exists, else -1 (tests and diagnostics).
int AmbientStream_Channel();
