#pragma once
// Fills the hook tables through which core/ and game/ reach the folders above them.
// GameMain calls it before the first allocation.

void FillServiceHooks();
