// Files that come after the start: the page fetches the files its title does not need once the
// title is up; a resource opened before they are in waits for them. Elsewhere every file is there.
#pragma once

// On the web, when path is one of the files still on their way, waits until they are in (or
// given up) and returns true, so the caller tries the file again; otherwise false at once.
bool WaitForLaterFile(const char* path);
