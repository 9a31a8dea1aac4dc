// A path up from the file's folder is followed.
#include "../script/Face.h"
