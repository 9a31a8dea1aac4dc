#pragma once
#include "ui/CHeadsUpDisplay.h"
