/*
 * Hands control to run(), which ends the process and never returns.
 */
#include "lib/run.h"

int main() {
    korvalun::run();
}
