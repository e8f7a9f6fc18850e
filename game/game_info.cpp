#include "game/game_info.h"

// The frame entries live in the host; until they are linked the slots read as absent.
__attribute__((weak)) void HovraRunOneFrameOfGame(void);
__attribute__((weak)) void HovraDrawPpuFrame(void);

const RtlGameInfo kHovraGameInfo = {
    "hovra",                 // title
    nullptr,                 // on_rom_loaded
    HovraRunOneFrameOfGame,  // run_one_frame
    HovraDrawPpuFrame,       // draw_ppu_frame
    nullptr,                 // reserved
    "save",                  // save_prefix
    nullptr,                 // save_extra
    nullptr,                 // load_extra
    nullptr,                 // after_load
    nullptr,                 // reserved
    0,                       // tier2_capture_default
    0,                       // min_snapshot_version
    nullptr,                 // rollback_extra_bound
    nullptr,                 // rollback_save_extra
    nullptr,                 // rollback_load_extra
};
