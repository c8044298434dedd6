#include "session_diagnostics.h"
