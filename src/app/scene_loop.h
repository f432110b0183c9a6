// The scene loop.
#pragma once

// Loads the best scores, runs scenes until one selects SCENE_EXIT, saves the best scores.
void AppMain();
