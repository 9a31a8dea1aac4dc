/*
 * Defines the shared hook table, constant-initialised so that it is ready before dynamic
 * initialisation.
 */
#include "core/Services.h"

namespace kestrel::core {
constinit Services g_services;
}
