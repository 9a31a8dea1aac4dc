/*
 * Gives the counter's reset its body; the count is inline in the header.
 */
#include "script/services/AmmoCountStore.h"

void AmmoCountStore::Reset() { s_nMmg = 0; }
