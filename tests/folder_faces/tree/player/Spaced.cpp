// Spaces after the # are read.
#  include "script/Face.h"
