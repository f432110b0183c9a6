// Inside the platform: the pictures drawn again for a touch screen, with taps where the others
// name keys.
#pragma once
#include <string>

// The touch screen's own version of the picture at path ("res/img/howto.png" gives
// "res/img/howto_touch.png"), or path itself when the picture has none.
std::string TouchPicturePath(const std::string& path);
