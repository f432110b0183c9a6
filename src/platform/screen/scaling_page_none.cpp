// No page around the game: nothing to tell.
#include "platform/screen/scaling_page.h"

void ShowScalingMode(ScalingMode /*mode*/) {}
