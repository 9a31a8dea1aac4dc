// A gameplay folder reads the libraries below it.
#include "sound/Mixer.h"
#include "vui/Movie.h"
