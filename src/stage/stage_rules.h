// The fire stage's rules: reset, the per-frame tick, the spawn scheduler, the miss sequence
// and the game-over step. Plain functions on the plain record; nothing here allocates.
#pragma once
#include "stage/stage_state.h"

// Prepares the record for a new game and starts the mode's music.
void ResetStage(StageState& s);
// Starts the current mode's music, looped.
void StartStageMusic();
// What one frame of the game did at its boundaries.
struct GameTick {
  bool stepEnded;      // play reached a step boundary and the whole step ran
  bool missCommitted;  // a miss sequence ended and the miss was counted
};

// One frame of play: catcher input, and at a step boundary the whole step. True at a boundary.
bool TickStage(StageState& s);
// One spawn attempt: places one item on the timeline, or nothing.
void ScheduleItem(StageState& s);
// One frame of a running miss sequence; commits the miss when it ends. True when it committed.
bool TickMiss(StageState& s);
// Counts the running miss; at the third the game is over.
void CommitMiss(StageState& s);
// One frame of the game-over delay; after 300 frames raises the best score and asks to leave.
void TickGameOver(StageState& s);
// The game's part of one frame: TickStage in play, TickMiss during a miss, then the game-over
// delay once the game is over; nothing once the delay has run out.
GameTick TickGame(StageState& s);
