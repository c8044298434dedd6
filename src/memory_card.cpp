#include "memory_card.h"
