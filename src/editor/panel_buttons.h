// The buttons of the editor's two panel pages: where a click acts and what it does. The asset
// generator draws the button faces of the panel pictures at the same places.
// SPDX-License-Identifier: MIT
#pragma once

enum class PanelAction {
    PalettePick,
    RepeatOff,
    RepeatOn,
    PlaceBlocks,
    PlaceTriggers,
    PageBack,
    PageForward,
    KindRow,
    ScrollXEntry,
    ScrollYEntry,
    GridEntry,
    Clear,
    Save,
    Load,
    RuleEverything,
    RuleBulletBlocks,
    RuleCount,
    SpeedEntry,
    LivesEntry,
    BombsEntry,
    BallsEntry,
};

// Bounds are inclusive; where two rectangles touch, the earlier row wins.
struct PanelButton {
    int x1, x2, y1, y2;
    PanelAction action;
};

// clang-format off
inline constexpr PanelButton kStageButtons[] = {
    // x1    x2   y1   y2   action
    {833,  992,  65, 319, PanelAction::PalettePick},
    {800,  832, 576, 608, PanelAction::RepeatOff},
    {832,  864, 576, 608, PanelAction::RepeatOn},
    {880,  944, 352, 384, PanelAction::PlaceBlocks},
    {960, 1024, 352, 384, PanelAction::PlaceTriggers},
    {832,  896,   0,  32, PanelAction::PageBack},
    {928,  992,   0,  32, PanelAction::PageForward},
    {800,  832, 608, 736, PanelAction::KindRow},
    {800,  832, 512, 544, PanelAction::ScrollXEntry},
    {800,  832, 544, 576, PanelAction::ScrollYEntry},
    {800,  832,  32,  64, PanelAction::GridEntry},
    {800,  864, 352, 384, PanelAction::Clear},
    {992, 1024, 288, 320, PanelAction::Save},
    {800,  832, 289, 320, PanelAction::Load},
};

inline constexpr PanelButton kSettingsButtons[] = {
    // x1   x2   y1   y2   action
    {832, 992,  64,  96, PanelAction::RuleEverything},
    {832, 992, 128, 160, PanelAction::RuleBulletBlocks},
    {832, 992, 192, 224, PanelAction::RuleCount},
    {800, 832, 416, 448, PanelAction::SpeedEntry},
    {800, 832, 512, 544, PanelAction::LivesEntry},
    {800, 832, 576, 608, PanelAction::BombsEntry},
    {800, 832, 640, 672, PanelAction::BallsEntry},
};
// clang-format on
