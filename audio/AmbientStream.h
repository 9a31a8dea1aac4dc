#pragma once
// The level's ambient track heard: the track the game selects (AmbientTrack.h) plays
// from the level's sound folder as a stream ("<track>.str", sound/SndStreamFormat.h)
// on a stream channel of the sound engine, looping (the file is kept queued behind
// itself), faded in over the selection's fade-in and at the track's volume. A change
// of track cross-fades: the track heard fades out over the change's fade-out on its
// channel, which then goes, while the new one rises on a second; a further change
// while one still fades out stops that one at once. A track whose file is not on the
// disc is said once and stays silent. Main thread.

// The channels' memory (with the front end's other sound memory).
void AmbientStream_InitMem();
void AmbientStream_FreeMem();
// Creates the selected track's channel once the engine has started; false when it
// cannot.
bool AmbientStream_Start();
// Per frame (time step in ticks): follows the track's selection and volume, keeps the
// loop queued.
void AmbientStream_Update(float timeStep);
// While paused (the streams' pause, audio/SoundPause.h) the track is silent; its
// channels keep their place in the loop and their fades wait.
void AmbientStream_SetPaused(bool paused);
// Destroys the channels (before the engine stops).
void AmbientStream_Stop();
// The engine index of the selected track's channel while it exists, else -1, and of
// the channel of the track fading out (tests and diagnostics).
int AmbientStream_Channel();
int AmbientStream_FadingChannel();
