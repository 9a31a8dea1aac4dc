#pragma once
// A quoted name is found beside the including file first.
#include "Own.h"
