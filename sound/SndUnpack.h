#pragma once
// The unpack nodes of the compressed codecs: the source node (key 240) at the head of
// a mixer voice's chain, one kind per codec and way of playing (one-shot, looping,
// packet). The link functions fill the mixer's unpack table rows (SndMixer.h):
//   row 1, codec 10: VUZI (MIXI_initunpackxa, at mixer creation)
//   rows 2 and 3, codecs 4 and 22: Mivox (MIXI_initunpackmv, at mixer creation)
//   row 5, codec 23: DEDuruz3 (MIXI_initunpackdeduruz3, from SNDSYS_linkdeduruz3)
// Row 0 holds the 16-bit PCM nodes (MIXI_initunpack16); codec 16 has no nodes.
//
// Process results follow the pull contract: -1 when a one-shot node has passed its
// end or its decoder could not be made (the voice ends), 0 when a packet node has no
// packet, otherwise positive; a short result is padded with silence.

#include "sound/Zerl.h"

void MIXI_initunpackxa();
void MIXI_initunpackmv();
// Links the DEDuruz3 row with the maker of its decoder (made through the framework's
// allocation hook; the nodes free it with Snd::Zerl::Destroy).
void MIXI_initunpackdeduruz3(Snd::Zerl::MultiChannelDecoderMaker maker);
