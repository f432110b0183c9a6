// The score digits of the title and the stage, drawn from the 60x60 cells of score_number.png.
#pragma once

// Queues value's digits right-aligned with the units cell at (x, y), 40 pixels apart; a value
// of 0 shows one 0 and a negative value nothing.
void DrawScoreDigits(int value, int x, int y, int image);
