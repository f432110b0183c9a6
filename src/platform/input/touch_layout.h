// Where a touch or a click lands: the picture's pixel under a point of the window, and the game
// key that point gives on the title or the stage. Plain arithmetic, no SDL.
#pragma once

#include "platform/screen/scaling.h"
#include "platform/touch.h"

// The window as a touch sees it: the drawable pixels the picture is planned in, and the
// scaling mode it is drawn with.
struct TouchWindow {
  int drawWidth = 0;
  int drawHeight = 0;
  ScalingMode scaling = ScalingMode::kSharp;
};

// A pixel of the 640x480 picture.
struct PicturePoint {
  int x = 0;
  int y = 0;
};

// The picture pixel under a point given as fractions (0 to 1) of the window's width and height;
// false when the point lies outside the window, or on a border unless nearest is set (a border
// point then gives the picture's pixel nearest to it).
bool PictureAt(const TouchWindow& window, float fx, float fy, PicturePoint& out,
               bool nearest = false);
// The scan code a touch at that picture pixel gives in the layout; 0 for none.
int TouchKeyAt(const TouchLayout& layout, PicturePoint point);
// True when the borders round the picture belong to its nearest zone (the stage's thirds, so
// that a thumb beside the picture moves the catchers).
bool TouchBordersCount(const TouchLayout& layout);
// True when a finger that slides into another zone presses that zone's key (the stage's thirds).
bool TouchFollowsSlides(const TouchLayout& layout);
