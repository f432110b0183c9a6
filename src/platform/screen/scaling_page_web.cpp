// The page's scaling button names the mode the picture is drawn with: an attribute of its body.
#include <emscripten.h>

#include "platform/screen/scaling_page.h"

namespace {

EM_JS(void, MarkScaling, (int fit), {
  if (document.body) document.body.dataset.scaling = fit ? "fit" : "sharp";
});

}  // namespace

void ShowScalingMode(ScalingMode mode) {
  MarkScaling(mode == ScalingMode::kFit ? 1 : 0);
}
