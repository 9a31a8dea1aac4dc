#include "game/Services.h"

namespace kestrel::game {
constinit Services g_services;
}
