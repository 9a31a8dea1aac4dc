#include "script/AmmoCountStore.h"

void AmmoCountStore::Reset() {}
