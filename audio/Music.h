#pragma once
// The game's music as a checkpoint stores and restores it. No music is played:
// there is no current event (-1) and its volume is 0; restoring has nothing to
// resend. Music events sent by gameplay (shell shock's 5 and 6) are counted, the
// last one kept.

// The current music event (-1: none) and the music volume's target (0 to 1).
void MUSIC_GetParametersForCheckpoint(int& event, float& volume);
// Resends the saved event and fades to the saved volume.
void MUSIC_RestoreParametersFromCheckpoint(int event, float volume);

// Sends a music event.
void MUSIC_SendEvent(int event);
// The last event sent (-1 before the first) and the number sent since start-up.
int MUSIC_GetLastSentEvent();
int MUSIC_GetNumSentEvents();
