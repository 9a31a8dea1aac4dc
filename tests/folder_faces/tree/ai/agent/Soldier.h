#pragma once
#include "ai/nav/Search.h"
