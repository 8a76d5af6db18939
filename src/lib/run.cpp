#include "lib/run.h"

#include <cstdlib>

[[noreturn]] void korvalun::run() { std::_Exit(101); }
