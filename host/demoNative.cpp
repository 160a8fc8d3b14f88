// The demo natively: linked with the driver and the stand-ins, drawing into a window of the
// native layer (an in-memory surface).
#include "demoPlatform.h"
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <cerrno>
#include "nativewin.h"
#include "VqCMP.h"

// Backs the demo's platform calls with directly linked functions, the in-memory window layer and
// POSIX process calls. Binding only stores addresses, so it fails just when the driver hands back
// no function table. Folder creation and program launch go to the system and report failure
// through their return value.
bool DemoBindLibraries(DemoLibraries& tLibs)
{
    // C++ wants these in the order DemoLibraries declares its members; an entry left out becomes
    // null.
    tLibs = {
        .pFuncs = gdiGetDriverFunctions(),
        .pfnGetPalette = gdiGetPalette,
        .pfnGetBackBuffer = gdiGetBackBuffer,
        .pfnGetHostCallbacks = gdiGetHostCallbacks,
        .pfnLoadSprite = VqCmpLoadSpriteFile,
        .pfnLoadSpriteData = VqCmpLoadSprite,
        .pfnCelCount = VqCmpSpriteCelCount,
        .pfnLoadTilesData = VqCmpLoadTileSet,
        .pfnFreeSprite = VqCmpFreeSprite,
        .pfnSpritePalette = VqCmpSpritePalette,
        .pfnRemapSprite = VqCmpRemapSprite,
        .pfnBindCel = VqCmpBindCel,
        .pfnLoadTiles = VqCmpLoadTileSetFile,
        .pfnFreeTiles = VqCmpFreeTileSet,
        .pfnTilesPalette = VqCmpTileSetPalette,
        .pfnRemapTiles = VqCmpRemapTileSet,
        .pfnBindTile = VqCmpBindTile,
        .pfnTileCount = VqCmpTileCount,
        .pfnDeclareBlend = VqCmpDeclareBlendTable,
        .pfnForgetBlend = VqCmpForgetBlendTables,
        .pfnNearest = VqCmpNearestColor,
    };
    return tLibs.pFuncs != nullptr;
}

HWND DemoCreateWindow(int nWidth, int nHeight)
{
    return NativeCreateWindow(nWidth, nHeight);
}

// The native layer's windows take no messages.
bool DemoPumpMessages()
{
    return true;
}

// The native layer's windows keep their size; the driver's present clips to it.
void DemoResizeWindow(HWND hWnd, int nWidth, int nHeight)
{
}

bool DemoWindowIsReal()
{
    return false;
}

bool DemoMakeDir(const char* pszPath)
{
    struct stat st;
    // EEXIST also comes back for a plain file, so stat must confirm a folder.
    return mkdir(pszPath, 0777) == 0 || (errno == EEXIST && stat(pszPath, &st) == 0 && S_ISDIR(st.st_mode));
}

int DemoRunProgram(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    // The pointers borrow the strings of args, which outlive the spawn.
    for (const std::string& str : args)
        argv.push_back(const_cast<char*>(str.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t tActions;
    posix_spawn_file_actions_init(&tActions);
    posix_spawn_file_actions_addopen(&tActions, 1, "/dev/null", O_WRONLY, 0);
    // Descriptor 1 must already be /dev/null here, or errors would go to the caller's output.
    posix_spawn_file_actions_adddup2(&tActions, 1, 2);
    pid_t pid;
    const int nError = posix_spawnp(&pid, argv[0], &tActions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&tActions);
    if (nError != 0)
        return -1;
    int nStatus = 0;
    // A signal can interrupt the wait; giving up then would leave the child unreaped.
    while (waitpid(pid, &nStatus, 0) < 0)
        if (errno != EINTR)
            return -1;
    // A child killed by a signal has no exit code and also gives -1.
    return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
}

void DemoDestroyWindow(HWND hWnd)
{
    if (hWnd)
        NativeDestroyWindow(hWnd);
}
