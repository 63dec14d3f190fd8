// Front-end state: what play reads and writes (rows, notices, the stage-file flag) and the
// scene-local state of the opening, title menu, stage select, menu background, options and
// picture pages.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "front/stage_minis.h"

// The stage select's current row: 0 areas, 1 regular stages, 2 hidden stages.
int CurrentSelectRow();

// What the mouse did since a menu last looked: moved, or a button went down.
struct MenuMouse {
    bool moved = false;
    bool clicked = false;       // the left button
    bool rightClicked = false;  // the right button: back, as X is
};
MenuMouse TakeMenuMouse();
// Takes the mouse as it is now as seen, so that where it rests, or a button held from the scene
// before, chooses nothing: for a menu's first pass.
void ForgetMenuMouse();

// Everything the front-end scenes keep between frames. Lives for the whole run; each scene
// says below which of its fields it resets itself.
// titleStep: the title menu from its entry to the fade-out toward a chosen item.
enum TitleStep : int {
    kTitleEnter = 0,        // music and pictures of the menu, once per visit
    kTitleMenu = 1,         // the items wait for a choice
    kTitleFadeToItem = 10,  // + the chosen item, while the menu fades out toward it
};

// The title menu's items, top to bottom; each fades out to its scene.
enum TitleItem : int {
    kItemStageSelect = 0,
    kItemPictures = 1,
    kItemEditor = 2,
    kItemStageFile = 3,  // open a stage file and play it
    kItemOptions = 4,
    kTitleItemCount = 5,
};

// noticeStep: a notice banner of the stage select.
enum NoticeStep : int {
    kNoticeNone = 0,  // waiting for a pending notice
    kNoticeSlideIn = 1,
    kNoticeRest = 2,
    kNoticeSlideOut = 3,
};

struct FrontState {
    // opening (runs once)
    int openingStep = 0;
    float openingRingScale[6] = {};
    int openingRingAlpha = 0;
    int cardAlpha = 0;
    float logoSwing = 0;
    float logoPhase = 0;             // never reset
    bool openingClickArmed = false;  // the mouse buttons were up once since the logo began

    // title menu: the cursor and the item angles survive between visits
    int titleStep = kTitleEnter;
    int titleCursor = 0;
    double itemScale[kTitleItemCount] = {};
    double itemAngle[kTitleItemCount] = {};
    // The mouse as the menus last saw it: only a pointer that moves takes the cursor, and only
    // a button that goes down chooses (see TakeMenuMouse).
    int menuMouseX = 0, menuMouseY = 0;
    int menuMouseButtons = 0;

    // stage select: nothing is reset on entry, so the player returns to the stage just played
    int rowSelection[3] = {};  // the selected index in each row; rowSelection[0] is the shown area
    int selectStep = 0;
    int skippedScroll = 0;  // the first pack shown on the page of packs left out
    int selectRow = 1;
    int rowScroll[3] = {};
    int scrollDirection = 0;
    int noticeStep = kNoticeNone;
    int noticeKind = 0;
    int noticeY = 0;
    int noticeTimer = 0;
    // The cards' stage plans by flat stage index, each read once in a run (front/stage_minis.h).
    std::vector<StageMini> stageMinis;

    // a file dropped onto the window over the title menu or the stage select
    int dropStep = 0;       // DropStep (front/dropped_files.cpp)
    std::string dropPath;   // the pack waiting for the player's answer
    std::string dropTitle;  // what the panel says, Japanese over English
    std::string dropMessage;

    // menu background: shared by the title menu and the stage select, never reset
    float camPhaseA = 0, camPhaseB = 0, camPhaseC = 0;
    float cameraX = 0, cameraY = 0, cameraZ = 0;
    int slideStep = 0;
    int slideX = 0;
    int slideAlpha = 0;
    int slideCharacter = 0;

    // options
    int optionsStep = 0;
    int optionsRow = 0;
    // the options' controls page: the action chosen (kControlActions: the reset row), the
    // column (0 the keyboard, 1 the pad), and while a key is awaited the frames waited so far
    // (-1 when none is) with what was already held when the wait began
    int controlsRow = 0;
    int controlsColumn = 0;
    int captureFrames = -1;
    uint8_t captureHeld[256] = {};
    int capturePadHeld = 0;

    // picture pages (reset when the scene starts)
    int pagesStep = 0;
    int pageIndex = 0;
    float glideOffset = 0;
    float pagePhase = 0;
};

extern FrontState front;

inline int ShownArea() { return front.rowSelection[0]; }
