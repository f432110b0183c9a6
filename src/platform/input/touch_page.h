// Inside the platform: tells the page around the game (on the web) what its touch buttons show.
// Other systems have no page, and the call does nothing.
#pragma once

// A game is on (true) or the title is (false): the page shows or hides pause and back.
void ShowGameButtons(bool inGame);
