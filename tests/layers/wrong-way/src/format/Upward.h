// A format header that reaches up into the multiplexing layer: the layer check refuses it.
#pragma once
#include "mux/Mux.h"
