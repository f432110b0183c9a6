// The draw queue's order and lifetime, and the fade box it draws on top of a frame.
#include "scene/draw_queue.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/draw.h"
#include "platform/screen.h"
#include "platform/scripted.h"
#include "scene/fade_box.h"
#include "support/logged_platform.h"

namespace {

// Every Draw of every cue, in order: the cue's name and value at draw time, and the arg.
std::vector<std::string> g_drawn;

class RecordingCue : public drawcue {
 public:
  explicit RecordingCue(std::string name) : name(std::move(name)) {}
  void Draw(int arg) override {
    g_drawn.push_back(name + value + (arg != 0 ? " arg" + std::to_string(arg) : ""));
  }
  std::string name;
  std::string value;
};

class DrawQueueTest : public testing::Test {
 protected:
  void SetUp() override {
    FlushDrawQueue();
    g_drawn.clear();
  }
};

struct OrderCase {
  const char* name;
  std::vector<int> keys;  // queued in this order, one cue each: a, b, c, ...
  std::string drawn;      // the cues in drawing order
};

const OrderCase kOrderCases[] = {
    {"empty queue", {}, ""},
    {"equal keys in queuing order", {0, 0, 0, 0}, "abcd"},
    {"greater key first", {1, 7, 3}, "bca"},
    {"stable among equal keys", {2, 5, 2, 5, 2}, "bdace"},
    {"negative keys last", {-1, 0, -5, 0}, "bdac"},
    {"extreme keys", {INT32_MIN, INT32_MAX, 0}, "bca"},
};

TEST_F(DrawQueueTest, FlushDrawsGreatestKeyFirstAndStable) {
  for (const OrderCase& c : kOrderCases) {
    SCOPED_TRACE(c.name);
    g_drawn.clear();
    std::vector<RecordingCue> cues;
    for (size_t i = 0; i < c.keys.size(); ++i) cues.emplace_back(std::string(1, char('a' + i)));
    for (size_t i = 0; i < c.keys.size(); ++i) QueueDraw(&cues[i], c.keys[i]);
    FlushDrawQueue();
    std::string drawn;
    for (const std::string& d : g_drawn) drawn += d;
    EXPECT_EQ(drawn, c.drawn);
    FlushDrawQueue();  // a second flush draws nothing
    EXPECT_EQ(g_drawn.size(), c.keys.size());
  }
}

TEST_F(DrawQueueTest, CueIsDrawnOnEachQueuingWithItsValuesAtFlushTime) {
  RecordingCue a("a"), b("b");
  a.value = "1";
  QueueDraw(&a, 0);
  QueueDraw(&b, 0);
  QueueDraw(&a, 0);
  a.value = "2";
  FlushDrawQueue();
  EXPECT_EQ(g_drawn, (std::vector<std::string>{"a2", "b", "a2"}));
}

// Queues another cue from its Draw, as a careless owner might.
class RequeuingCue : public drawcue {
 public:
  void Draw(int) override {
    g_drawn.emplace_back("r");
    for (int i = 0; i < 100; ++i) QueueDraw(&later, 0);
  }
  RecordingCue later{"l"};
};

TEST_F(DrawQueueTest, CueQueuedDuringAFlushWaitsForTheNextOne) {
  RequeuingCue first;
  RecordingCue after("x");
  QueueDraw(&first, 0);
  QueueDraw(&after, 0);
  FlushDrawQueue();
  EXPECT_EQ(g_drawn, (std::vector<std::string>{"r", "x"}));
  g_drawn.clear();
  FlushDrawQueue();
  EXPECT_EQ(g_drawn, std::vector<std::string>(100, "l"));
}

TEST(FadeRecipe, StrengthOfFrames) {
  struct {
    int k, in, out;
  } const kFrames[] = {{1, 248, 6}, {20, 127, 127}, {39, 6, 248}, {40, 0, 255}};
  for (const auto& f : kFrames) {
    EXPECT_EQ(FadeInParam(f.k), f.in) << "k=" << f.k;
    EXPECT_EQ(FadeOutParam(f.k), f.out) << "k=" << f.k;
  }
}

// The fade box on the scripted platform's back buffer.
class FillEffectTest : public LoggedPlatformTest {
 protected:
  void SetUp() override {
    LoggedPlatformTest::SetUp();
    if (HasFatalFailure()) return;
    SetDrawTarget(kDrawTargetBack);
    ClearScreen();
    FillBox(0, 0, kScreenWidth, kScreenHeight, MakeColor(200, 100, 50));
    ClearScriptDrawCalls();
  }
  // Queues a white subtractive box of the given strength and flushes it.
  void FlushFade(int param) {
    FillEffect fill;
    fill.mode = 3;
    fill.colour = MakeColor(255, 255, 255);
    fill.param = param;
    QueueDraw(&fill, 0);
    EXPECT_EQ(Pixel(320, 240), 0xFFC86432u);  // nothing drawn before the flush
    FlushDrawQueue();
  }
  static uint32_t Pixel(int x, int y) { return FramebufferPixels()[y * kScreenWidth + x]; }
};

TEST_F(FillEffectTest, DrawsTheWholeScreenThenTurnsBlendingOff) {
  FlushFade(FadeOutParam(20));
  const std::vector<DrawCall>& calls = ScriptDrawCalls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].op, "SetBlendMode");
  EXPECT_EQ(calls[0].ints, (std::vector<int>{3, 127}));
  EXPECT_EQ(calls[1].op, "FillBox");
  EXPECT_EQ(calls[1].ints, (std::vector<int>{0, 0, 640, 480, MakeColor(255, 255, 255)}));
  EXPECT_EQ(calls[2].op, "SetBlendMode");
  EXPECT_EQ(calls[2].ints, (std::vector<int>{0, 0}));
  // 127/255 of white taken from each channel, not below 0, in every corner.
  for (auto [x, y] : {std::pair{0, 0}, std::pair{639, 479}}) {
    EXPECT_EQ(Pixel(x, y), 0xFF490000u) << x << "," << y;
  }
}

TEST_F(FillEffectTest, LastFramesOfTheFades) {
  FlushFade(FadeInParam(kFadeFrames));
  EXPECT_EQ(Pixel(10, 10), 0xFFC86432u);  // strength 0: the picture unchanged
  FlushFade(FadeOutParam(kFadeFrames));
  EXPECT_EQ(Pixel(10, 10), 0xFF000000u);  // strength 255: black
  // Blending is off afterwards: an opaque box is drawn as it is.
  FillBox(0, 0, 1, 1, MakeColor(1, 2, 3));
  EXPECT_EQ(Pixel(0, 0), 0xFF010203u);
}

}  // namespace
