// A last chance to save where the system may end the program without the game's own exit.
#pragma once

// Sets the function run when the program may be ended without warning (the browser hiding or
// closing the page); null clears it. The desktop never runs it: closing the window ends the
// game's loop, which saves on its way out.
void SetLeaveHandler(void (*handler)());
