// A component that includes the library's platform layer: the layer check refuses it.
#include "platform/File.h"
