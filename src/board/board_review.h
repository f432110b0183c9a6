// Figures that help an operator judge a run held for review, from playing its replay: how long
// it is, how often it missed, how its presses and its catches were timed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct ReviewFigures {
  uint32_t frames = 0;
  int misses = 0;
  int presses = 0;                // presses of a direction or a position button
  double oneFramePress = 0;       // the share of them held for one frame only
  int bounces = 0;                // frames on which the score rose
  int arrivalLeast = -1;          // frames from the catcher's arrival at its place to a bounce
  int arrivalMedian = -1;         // (-1: no bounce)
  bool missedAtTopSpeed = false;  // a miss while the stage ran at the fastest it reached
};

// Plays a replay headless (one at a time in the process, like the verifier) and measures it;
// false with the reader's line when it is no replay this server reads.
bool MeasureReplay(const uint8_t* data, size_t size, ReviewFigures& figures, std::string& error);
