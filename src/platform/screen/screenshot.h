// Inside the platform: PrintScreen saves the game's 640x480 picture as a PNG in screenshots/
// beside config.ini (the current directory). The pixels are copied on the frame loop and
// encoded on a worker thread that the platform owns, so no frame waits for the encoder.
#pragma once
#include <cstdint>
#include <ctime>
#include <string>

// The file name for a moment: "kessaria-YYYYMMDD-HHMMSS-mmm.png".
std::string ScreenshotName(const std::tm& local, int millis);
// Writes the pixels as a new PNG in folder under name, or under name with "-1", "-2", ...
// before ".png" while that name is taken; never replaces a file. The path written, or "" with
// the reason in error (when given).
std::string WriteNewPng(const std::string& folder, const std::string& name, const uint32_t* pixels,
                        int width, int height, std::string* error = nullptr);
// Copies the last presented picture and queues it for the worker; returns at once. Asked for
// after the next frame has started drawing, it takes that frame once it is presented instead.
void RequestScreenshot();
// After a frame is presented: takes a screenshot that was asked for while it was drawn.
void TakeWaitingScreenshot();
// The number of screenshots finished since the last call, how many of them failed, and why the
// last one failed.
struct ScreenshotResults {
  int saved = 0;
  int failed = 0;
  std::string error;
};
ScreenshotResults TakeScreenshotResults();
// Waits until every queued screenshot is written, then stops the worker (PlatformEnd).
void FinishScreenshots();
