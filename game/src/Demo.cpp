#include "game/src/Demo.h"
