// Seeds from the system's secure random source, for the stages' generator.
#pragma once
#include <cstdint>

// A seed from the system's secure random source (getrandom on Linux, BCryptGenRandom on Windows,
// the browser's crypto.getRandomValues), leaving the game's generator alone.
uint32_t SecureRandomSeed();
