// Inside the platform: a request from the system to stop (SIGTERM, SIGINT or SIGHUP on POSIX)
// closes the window, so the game ends through its normal end. Each system has its own unit,
// chosen by CMake.
#pragma once

// Makes a stop request mark the window closed from now on.
void CatchStopRequests();
// Gives stop requests back to the system's default.
void ReleaseStopRequests();
