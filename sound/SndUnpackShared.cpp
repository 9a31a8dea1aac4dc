/*
 * Ties a mixer voice to its packet player and counts the frames it uses. Init comes first, since
 * the other two functions rely on the player and member it looks up. Next swaps in a packet, while
 * Report releases what was delivered.
 */
#include "sound/SndUnpackShared.h"

#include "sound/SndDriver.h"
#include "sound/SndPacketPlayer.h"

void SndPacketCursorInit(SndPacketCursor& cursor, int32_t mixerVoice) {
  cursor.packet = nullptr;
  cursor.frames = 0;
  cursor.position = 0;
  cursor.delivered = 0;
  cursor.player = SNDPKTPLAYI_voicetopackethandle(SNDDRV_getmastervoice(mixerVoice));
  cursor.member = SNDDRV_getsamplechan(mixerVoice);
}

void SndPacketCursorReport(SndPacketCursor& cursor) {
  if (cursor.delivered > 0) SNDPKTPLAYI_freeframes(cursor.player, cursor.member, cursor.delivered);
  // Cleared so that a second report cannot release the same frames twice.
  cursor.delivered = 0;
}

bool SndPacketCursorNext(SndPacketCursor& cursor, bool* continuation) {
  int frames = 0;
  int first = 0;
  cursor.packet = static_cast<const uint8_t*>(SNDPKTPLAYI_get(cursor.player, cursor.member, &frames, &first));
  cursor.frames = cursor.packet != nullptr ? frames : 0;
  cursor.position = 0;
  if (continuation != nullptr) *continuation = first != 0;
  return cursor.packet != nullptr;
}
