// What runs the uploader's posts and ticket requests on each system: a thread of its own with
// the build's poster (upload_runner_portable.cpp), or the page's fetch in the browser
// (upload_runner_fetch.cpp).
#pragma once
#include <memory>

#include "upload/upload_settings.h"
#include "upload/uploader.h"

// True where this build sends replays.
bool BoardRunnerSends();
// The settings uploads start with: config.ini's section Board, or the page's in the browser.
BoardSettings BoardRunnerSettings();
// Starts sending what the queue holds.
void StartBoardRunner(const std::shared_ptr<BoardUploader::Shared>& s);
// A replay was queued, or a ticket taken.
void WakeBoardRunner(const std::shared_ptr<BoardUploader::Shared>& s);
// Says one outcome: its line on standard error, its corner message in the corner, and in the
// browser also on the page's status line.
void ShowBoardOutcome(const BoardOutcome& outcome);
// Gives up the post in flight and lets go of the runner within about a second.
void StopBoardRunner(const std::shared_ptr<BoardUploader::Shared>& s);
