#pragma once

namespace korvalun::shell {

// Reads the facts of this machine and, when the decision says so, sets the renderer variable (never
// overwriting one that is set). Must run before the first webview exists: the engine reads
// the variable once, when it starts its first web process.
void apply_graphics_workarounds();

}  // namespace korvalun::shell
