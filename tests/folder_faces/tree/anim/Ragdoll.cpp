#include "world/HavokKit.h"
