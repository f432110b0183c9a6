// Drawing on the 640x480 back buffer: colours, blending, boxes and images.
#pragma once

// Opaque colour for the screen format (0xFFRRGGBB).
int MakeColor(int r, int g, int b);
// Blend mode for FillBox: mode 0 opaque; mode 3 subtractive (each channel loses
// colour*p/255, not below 0). p is clamped to 0..255. Stays until changed.
int SetBlendMode(int mode, int param);
// Fills x1 <= x < x2, y1 <= y < y2 under the blend mode, clipped to the screen.
int FillBox(int x1, int y1, int x2, int y2, int colour);

// Decodes a PNG to an image handle (>= 0); -1 if the file is missing or bad. Loading a path
// whose handle is still held returns that handle.
int LoadImage(const char* path);
// LoadImage for each of count paths into handles, with the same results and handles in the
// same order, the files decoded side by side on the machine's cores while it runs.
void LoadImages(const char* const* paths, int count, int* handles);
// Releases every image handle.
int FreeAllImages(int keep);
// The size of an image: 0, or -1 for an invalid handle.
int GetImageSize(int image, int* width, int* height);
// Draws a whole image with its top-left at x,y; transparent 1 honours the image's alpha.
int DrawImage(int x, int y, int image, int transparent);
// Draws the w x h region at srcX,srcY of an image, unscaled, top-left at x,y;
// mirrored 1 flips it left to right.
int DrawImageRegion(int x, int y, int srcX, int srcY, int w, int h, int image, int transparent,
                    int mirrored);
// Draws a region centred at cx,cy, scaled, and turned angle radians clockwise on screen.
int DrawImageRegionRotated(int cx, int cy, int srcX, int srcY, int w, int h, double scale,
                           double angle, int image, int transparent, int mirrored);
