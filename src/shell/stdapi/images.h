#pragma once

#include <nlohmann/json.hpp>

#include "shell/bridge/call.h"
#include "shell/stdapi/handler.h"
#include "shell/stdapi/stdapi.h"

// What the image commands share between their files.
namespace korvalun::shell::stdapi {

// The pixels of the image the argument "image" names in the calling document.
[[nodiscard]] Result<GdkPixbuf*> image_arg(Env& env, const nlohmann::json& args);

// image.rgba{image, x?, y?, width?, height?}: the pixels of the image, or of a rectangle of
// it, as straight RGBA rows from the top, written off the interface thread.
void read_back(Call call);

}  // namespace korvalun::shell::stdapi
