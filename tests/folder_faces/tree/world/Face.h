#pragma once
#include "platform/physics/PhysicsIds.h"
#include "platform/physics/Kit.h"
