// The game scene: the demo's default, played through the driver the way the game drives it.
#pragma once

#include <string>
#include <vector>
#include "demoPlatform.h"

struct GameOptions {
    int nMode = DISPLAY_1344X700;
    int nFrames = 300;
    int bBlendEffects = 1;
    std::vector<int> anCapture;  // frames (from 1) to capture, ascending
    std::string strSprite, strTiles, strBanner, strMovie;
    std::string strOut = "out";
    bool bLive = false;
};

// Parses a capture list such as "1,40,100-200/20" (A-B/S: every S-th frame from A to B).
// False for anything else, or a frame outside 1 to nFrames.
bool ParseCaptureList(const char* pszList, int nFrames, std::vector<int>& anFrames);

// Plays the scene; the process's exit code.
int RunGameScene(const DemoLibraries& tLibs, const GameOptions& tOptions);
