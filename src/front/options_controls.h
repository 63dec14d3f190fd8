// The options' controls page.
// SPDX-License-Identifier: MIT
#pragma once

// Draws the page and takes one pass of input; true when the player goes back to the options.
bool RunControlsPage();
