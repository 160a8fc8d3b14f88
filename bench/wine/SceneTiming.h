/* The game scene of the demo host, played through a table of timing wrappers. */
#pragma once

#include <string>
#include <vector>

struct SceneTimes {
    std::vector<double> afDrawing;  /* seconds per frame inside the driver, the host's
                                       tile block routines left out */
    std::vector<double> afPresent;  /* seconds per frame in slot 8 */
    int nFramesOther = 0;           /* frames in another display mode, not kept */
    int nCalls = 0;                 /* driver calls timed inside the kept frames */
    std::vector<double> aafSlot[54]; /* per kept frame, by slot: its drawing, host's out */
    int anSlotCalls[54] = {};
    double fTimerRead = 0;          /* seconds one reading of the timer takes */
    std::string sWrong;             /* empty when the scene ran to its end */
};

/* Plays nFrames of the game scene in display mode nMode with the art in pszAssets; frames
 * drawn in nMode give a sample each. */
SceneTimes TimeGameScene(int nMode, int nFrames, const char* pszAssets, const char* pszOut);
