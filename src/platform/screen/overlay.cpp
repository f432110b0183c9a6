// The message overlay: a tiny built-in 3x5 font drawn with filled rectangles.
#include "platform/screen/overlay.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <mutex>
#include <utility>

#include "platform/screen/scaling.h"

namespace {

constexpr int kGlyphWidth = 3;
constexpr int kGlyphHeight = 5;
// For a 640x480 picture a cell is 3 pixels, so 52 characters need a box 52 * 12 + 6 = 630 wide;
// from its margin of 6 it ends at 636.
constexpr size_t kMaxChars = 52;  // as many as fit across a 4:3 picture

std::string g_text;
unsigned g_shownAt = 0;
// Guards g_later alone. g_text and g_shownAt have no lock, so only the drawing thread may use the
// functions that touch them.
std::mutex g_laterMutex;
std::string g_later;  // a message from another thread, not shown yet

// Each glyph is five rows of three bits, the leftmost column in the highest bit.
struct Glyph {
  char c;
  std::array<unsigned char, kGlyphHeight> rows;
};

// 'A' is 2, 5, 7, 5, 5: .#. then #.# then ### then #.# twice. A character without an entry, such
// as space, draws nothing but still takes its place.
constexpr Glyph kGlyphs[] = {
    {'A', {2, 5, 7, 5, 5}}, {'B', {6, 5, 6, 5, 6}}, {'C', {3, 4, 4, 4, 3}},  {'D', {6, 5, 5, 5, 6}},
    {'E', {7, 4, 6, 4, 7}}, {'F', {7, 4, 6, 4, 4}}, {'G', {3, 4, 5, 5, 3}},  {'H', {5, 5, 7, 5, 5}},
    {'I', {7, 2, 2, 2, 7}}, {'J', {1, 1, 1, 5, 2}}, {'K', {5, 5, 6, 5, 5}},  {'L', {4, 4, 4, 4, 7}},
    {'M', {5, 7, 7, 5, 5}}, {'N', {6, 5, 5, 5, 5}}, {'O', {2, 5, 5, 5, 2}},  {'P', {6, 5, 6, 4, 4}},
    {'Q', {2, 5, 5, 6, 3}}, {'R', {6, 5, 6, 5, 5}}, {'S', {3, 4, 2, 1, 6}},  {'T', {7, 2, 2, 2, 2}},
    {'U', {5, 5, 5, 5, 7}}, {'V', {5, 5, 5, 5, 2}}, {'W', {5, 5, 7, 7, 5}},  {'X', {5, 5, 2, 5, 5}},
    {'Y', {5, 5, 2, 2, 2}}, {'Z', {7, 1, 2, 4, 7}}, {'0', {7, 5, 5, 5, 7}},  {'1', {2, 6, 2, 2, 7}},
    {'2', {6, 1, 2, 4, 7}}, {'3', {6, 1, 2, 1, 6}}, {'4', {5, 5, 7, 1, 1}},  {'5', {7, 4, 6, 1, 6}},
    {'6', {3, 4, 7, 5, 7}}, {'7', {7, 1, 1, 2, 2}}, {'8', {7, 5, 7, 5, 7}},  {'9', {7, 5, 7, 1, 6}},
    {'.', {0, 0, 0, 0, 2}}, {':', {0, 2, 0, 2, 0}}, {'-', {0, 0, 7, 0, 0}},  {'/', {1, 1, 2, 4, 4}},
    {'(', {1, 2, 2, 2, 1}}, {')', {4, 2, 2, 2, 4}}, {'\'', {2, 2, 0, 0, 0}},
};

}  // namespace

void ShowOverlay(const std::string& text) {
  // The cut also keeps DrawOverlay within its fixed array of cells.
  g_text = text.substr(0, kMaxChars);
  g_shownAt = SDL_GetTicks();
}

// A later message replaces one still waiting. Its time starts when DrawOverlay takes it up, not
// here.
void ShowOverlayLater(const std::string& text) {
  std::lock_guard lock(g_laterMutex);
  g_later = text;
}

void ClearOverlay() {
  g_text.clear();
  std::lock_guard lock(g_laterMutex);
  g_later.clear();
}

std::string_view OverlayText(unsigned nowMillis) {
  // Unsigned subtraction stays right when the tick count wraps: shown at 4294967200 and asked at
  // 104 gives 200 ms. The returned view points into g_text, so it lasts only until the message
  // changes.
  if (g_text.empty() || nowMillis - g_shownAt >= static_cast<unsigned>(kOverlayMillis)) return {};
  return g_text;
}

bool GlyphCell(char c, int x, int y) {
  if (x < 0 || x >= kGlyphWidth || y < 0 || y >= kGlyphHeight) return false;
  // toupper is undefined for negative values, which a plain char above 127 may have.
  const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const Glyph& g : kGlyphs) {
    if (g.c == upper) return (g.rows[static_cast<size_t>(y)] >> (kGlyphWidth - 1 - x)) & 1;
  }
  return false;
}

void DrawOverlay(SDL_Renderer* renderer, const PixelRect& picture) {
  {
    std::lock_guard lock(g_laterMutex);
    // The exchange empties g_later, so each message is taken up once. ShowOverlay must not lock
    // g_laterMutex, which is already held here.
    if (!g_later.empty()) ShowOverlay(std::exchange(g_later, std::string()));
  }
  const std::string_view text = OverlayText(SDL_GetTicks());
  if (!renderer || text.empty() || picture.w <= 0) return;
  // Cells of about 1/160 of the picture's height, so the text keeps its size on the picture.
  const int cell = std::max(2, picture.h / 160);
  const int advance = (kGlyphWidth + 1) * cell;
  const int margin = 2 * cell;
  // One cell of border surrounds the text; the last character's blank column adds to it on the
  // right.
  SDL_Rect box{picture.x + margin, picture.y + margin,
               static_cast<int>(text.size()) * advance + 2 * cell, (kGlyphHeight + 2) * cell};
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 176);
  SDL_RenderFillRect(renderer, &box);
  std::array<SDL_Rect, kMaxChars * kGlyphWidth * kGlyphHeight> cells;
  int count = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    for (int y = 0; y < kGlyphHeight; ++y) {
      for (int x = 0; x < kGlyphWidth; ++x) {
        if (!GlyphCell(text[i], x, y)) continue;
        cells[static_cast<size_t>(count++)] =
            SDL_Rect{box.x + cell + static_cast<int>(i) * advance + x * cell,
                     box.y + cell + y * cell, cell, cell};
      }
    }
  }
  SDL_SetRenderDrawColor(renderer, 255, 255, 255, 255);
  SDL_RenderFillRects(renderer, cells.data(), count);
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
}
