// The scene loop: loads the best scores, runs one scene after another, saves the best scores
// after every game that raised them and at the end, and volumes changed by then as a game ends.
#include "app/scene_loop.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <new>
#include <system_error>

#include "app/board_tickets.h"
#include "app/replay_keeper.h"
#include "platform/draw.h"
#include "platform/leave_handler.h"
#include "scene/scene.h"
#include "settings/hiscore.h"
#include "settings/volume_settings.h"
#include "stage/stage_scene.h"
#include "title/title.h"
#include "upload/uploader.h"

namespace {

// Runs one visit of a freshly made scene and destroys it, and with it its pictures: each visit
// loads its own, so the next scene loads without them. A scene that cannot be made ends the
// loop in order, so the best scores are still saved.
template <typename SceneType>
void Visit() {
  std::unique_ptr<Scene> scene(new (std::nothrow) SceneType());
  if (!scene) {
    g_nextScene = SCENE_EXIT;
    return;
  }
  scene->Run();
  scene.reset();
  FreeAllImages(0);
}

// Only the normal mode's best decides whether there is anything to save; the file holds both.
void SaveBestScores() {
  if (g_hiscore[MODE_NORMAL] > 0) SaveHiscore(g_hiscore);
}

// A game that raised a best is saved as soon as it ends, before the title shows it: a page in
// a browser can be closed at any moment, and a program can be killed.
void SaveBestScoresRaisedSince(const int32_t before[2]) {
  if (g_hiscore[MODE_NORMAL] > before[MODE_NORMAL] || g_hiscore[MODE_EXTRA] > before[MODE_EXTRA]) {
    SaveBestScores();
  }
}

// The volumes as config.ini last had them; those changed since are written back as a game ends
// (the program's end writes them all).
struct SavedVolumes {
  int32_t music = g_musicVolume;
  int32_t wav = g_wavVolume;

  void SaveChanged() {
    if (g_musicVolume != music) SaveMusicVolume();
    if (g_wavVolume != wav) SaveWavVolume();
    music = g_musicVolume;
    wav = g_wavVolume;
  }
};

}  // namespace

void AppMain() {
  g_nextScene = SCENE_TITLE;
  g_stageNumber = 1;
  if (!LoadHiscore(g_hiscore)) {
    g_firstPlay = 1;
    g_hiscore[MODE_NORMAL] = 0;
  }
  SetLeaveHandler(SaveBestScores);

  // Every game is recorded and kept in replays/.
  ReplayKeeper replays;
  // With a board set in config.ini, each kept replay is sent to it in the background, and each
  // stage plays from one of its tickets when one is on hand.
  std::error_code ec;
  std::unique_ptr<BoardUploader> board =
      StartBoardUploads(std::filesystem::current_path(ec) / "replays");
  std::unique_ptr<BoardTicketStarts> tickets;
  if (board) {
    tickets = std::make_unique<BoardTicketStarts>(*board);
    replays.SetSavedHook(
        [&board, &tickets](const std::string& name) { board->Add(name, tickets->LastNote()); });
  }
  SetStageInputTap(&replays);
  SavedVolumes volumes;
  while (g_nextScene != SCENE_EXIT) {
    switch (g_nextScene) {
      case SCENE_TITLE:
        Visit<scTitle>();
        break;
      case SCENE_STAGE:
        if (g_stageNumber == 1) {
          const int32_t before[2] = {g_hiscore[MODE_NORMAL], g_hiscore[MODE_EXTRA]};
          Visit<scStageFire>();
          SaveBestScoresRaisedSince(before);
          volumes.SaveChanged();
        } else {
          g_nextScene = SCENE_EXIT;
        }
        break;
      default:
        g_nextScene = SCENE_EXIT;
        break;
    }
  }

  SetStageInputTap(nullptr);
  SetLeaveHandler(nullptr);
  SaveBestScores();
}
