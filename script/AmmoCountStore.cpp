/*
 * Sets the s_nMmg count back to zero on each reset.
 */
#include "script/AmmoCountStore.h"

void AmmoCountStore::Reset() { s_nMmg = 0; }
