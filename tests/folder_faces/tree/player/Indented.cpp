// An indented include is read.
  #include "script/Face.h"
