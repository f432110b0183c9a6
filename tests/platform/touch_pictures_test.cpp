// The pictures a touch screen reads in their own version, and the ones it reads as they are.
#include "platform/screen/touch_pictures.h"

#include <gtest/gtest.h>

namespace {

TEST(TouchPictures, TheTitlesLinesAndTheHowToHaveATouchVersionAndNothingElse) {
  const struct {
    const char* path;
    const char* expected;
  } cases[] = {
      {"res/img/title_first.png", "res/img/title_first_touch.png"},
      {"res/img/title_down.png", "res/img/title_down_touch.png"},
      {"res/img/title_up.png", "res/img/title_up_touch.png"},
      {"res/img/howto.png", "res/img/howto_touch.png"},
      {"res/img/title_bg.png", "res/img/title_bg.png"},
      {"res/img/fire_BG.png", "res/img/fire_BG.png"},
      {"img/howto.png", "img/howto.png"},
      {"res/img/howto.png.bak", "res/img/howto.png.bak"},
      {"res/img/howto_touch.png", "res/img/howto_touch.png"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(TouchPicturePath(c.path), c.expected) << c.path;
}

}  // namespace
