// Inside the platform: how the process's allocator treats large blocks on this system.
#pragma once

// Makes large blocks (decoded pictures) come straight from the system and go straight back:
// their untouched zero pages cost no memory and a freed one leaves no hole behind (one unit
// per system, chosen by CMake; nothing to do where the allocator already behaves so).
void ReleaseLargeBlocksToSystem();
