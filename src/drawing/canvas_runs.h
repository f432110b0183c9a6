// Row runs of a picture: where it is fully transparent, fully opaque or mixed.
#pragma once
#include <cstdint>
#include <vector>

#include "drawing/canvas.h"

// Finds the runs of every row of a width x height 0xAARRGGBB picture. runs receives them row
// by row; rowRuns receives height + 1 offsets into runs (see CanvasImage).
void CanvasFindRuns(const uint32_t* pixels, int width, int height, std::vector<CanvasRun>& runs,
                    std::vector<uint32_t>& rowRuns);
