// Files that come after the start: the page fetches the files its title does not need once the
// title is up; a resource opened before they are in waits for them, but for the music, which
// starts once it is in. Elsewhere every file is there.
#pragma once

// On the web, when path is one of the files still on their way that opening waits for (all but
// the music), waits until they are in (or given up) and returns true, so the caller tries the
// file again; otherwise false at once.
bool WaitForLaterFile(const char* path);
// True while path is one of the files still on their way, whether or not a file open waits for
// it (on the web, until its pack is in or given up); returns at once. Elsewhere false.
bool LaterFileComing(const char* path);
