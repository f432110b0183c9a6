// The pictures with a touch screen's version: the title's lines and the how-to page.
#include "platform/screen/touch_pictures.h"

#include <array>
#include <string_view>

namespace {

constexpr std::array<std::string_view, 4> kWithTouchVersion = {
    "res/img/title_first.png", "res/img/title_down.png", "res/img/title_up.png",
    "res/img/howto.png"};
constexpr std::string_view kExtension = ".png";

}  // namespace

std::string TouchPicturePath(const std::string& path) {
  for (const std::string_view picture : kWithTouchVersion) {
    if (path == picture) {
      const std::string_view stem = picture.substr(0, picture.size() - kExtension.size());
      return std::string(stem) + "_touch" + std::string(kExtension);
    }
  }
  return path;
}
