// The demo on Windows: the DLLs loaded by name and ordinal, a real window.
#include <cstdio>
#include "demoPlatform.h"

namespace {

// A pointer to the export, typed as the variable it is stored in.
struct Export {
    FARPROC pfn;
    // T is deduced from the variable being assigned, so the lookups need no casts. Nothing checks
    // that the type fits the export: the field's declared type must match the function's real
    // signature.
    template <class T> operator T() const { return reinterpret_cast<T>(reinterpret_cast<void*>(pfn)); }
};

// A missing ordinal gives a null pointer without a message, unlike Named.
Export Ordinal(HMODULE hModule, int nOrdinal)
{
    return {GetProcAddress(hModule, MAKEINTRESOURCEA(nOrdinal))};
}

// The message names VqCMP.dll, so this is only for exports of that library.
Export Named(HMODULE hModule, const char* pszName)
{
    FARPROC pfn = GetProcAddress(hModule, pszName);
    if (!pfn)
        fprintf(stderr, "demo: VqCMP.dll has no export %s\n", pszName);
    return {pfn};
}

// Set by WM_CLOSE and not reset, so once the user closes the window DemoPumpMessages keeps
// returning false.
bool gbClosed;

LRESULT CALLBACK DemoWindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg == WM_CLOSE) {
        // The demo destroys the window itself once the driver has let go of it.
        gbClosed = true;
        // Returning without DefWindowProcA keeps the window alive, since the default answer to
        // WM_CLOSE destroys it.
        return 0;
    }
    return DefWindowProcA(hWnd, uMsg, wParam, lParam);
}

// Shared by creation and resizing: both work out the frame from it, and a different style in one
// would give the wrong client size.
constexpr DWORD kdwStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_VISIBLE;

} // namespace

bool DemoBindLibraries(DemoLibraries& tLibs)
{
    // Cleared first, so fields not reached before an early return are null.
    tLibs = {};
    HMODULE hGdi = LoadLibraryA("VqGdi.dll");
    if (!hGdi) {
        fprintf(stderr, "cannot load VqGdi.dll\n");
        return false;
    }
    PFNGETDRIVERFUNCTIONS pfnGetDriverFunctions = Ordinal(hGdi, 10000);
    if (!pfnGetDriverFunctions) {
        fprintf(stderr, "VqGdi.dll has no export 10000\n");
        return false;
    }
    tLibs.pFuncs = pfnGetDriverFunctions();
    tLibs.pfnGetPalette = Ordinal(hGdi, 10001);
    tLibs.pfnGetBackBuffer = Ordinal(hGdi, 10002);
    tLibs.pfnGetHostCallbacks = Ordinal(hGdi, 10003);

    HMODULE hCmp = LoadLibraryA("VqCMP.dll");
    if (!hCmp) {
        fprintf(stderr, "demo: VqCMP.dll is not at hand\n");
        // The demo can run on the driver alone; the fields for VqCMP.dll stay null and must be
        // tested before use.
        return true;
    }
    tLibs.pfnLoadSprite = Named(hCmp, "VqCmpLoadSpriteFile");
    tLibs.pfnLoadSpriteData = Named(hCmp, "VqCmpLoadSprite");
    tLibs.pfnCelCount = Named(hCmp, "VqCmpSpriteCelCount");
    tLibs.pfnLoadTilesData = Named(hCmp, "VqCmpLoadTileSet");
    tLibs.pfnFreeSprite = Named(hCmp, "VqCmpFreeSprite");
    tLibs.pfnSpritePalette = Named(hCmp, "VqCmpSpritePalette");
    tLibs.pfnRemapSprite = Named(hCmp, "VqCmpRemapSprite");
    tLibs.pfnBindCel = Named(hCmp, "VqCmpBindCel");
    tLibs.pfnLoadTiles = Named(hCmp, "VqCmpLoadTileSetFile");
    tLibs.pfnFreeTiles = Named(hCmp, "VqCmpFreeTileSet");
    tLibs.pfnTilesPalette = Named(hCmp, "VqCmpTileSetPalette");
    tLibs.pfnRemapTiles = Named(hCmp, "VqCmpRemapTileSet");
    tLibs.pfnBindTile = Named(hCmp, "VqCmpBindTile");
    tLibs.pfnTileCount = Named(hCmp, "VqCmpTileCount");
    tLibs.pfnDeclareBlend = Named(hCmp, "VqCmpDeclareBlendTable");
    tLibs.pfnForgetBlend = Named(hCmp, "VqCmpForgetBlendTables");
    // Found by ordinal, so its absence goes unreported, and the colour tables need it.
    tLibs.pfnNearest = Ordinal(hCmp, 10004);
    return true;
}

HWND DemoCreateWindow(int nWidth, int nHeight)
{
    WNDCLASSA wc = {};
    RECT rc = {0, 0, nWidth, nHeight};
    DWORD dwStyle = kdwStyle;
    wc.lpfnWndProc = DemoWindowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "VqGdiDemo";
    RegisterClassA(&wc);
    // The given size is that of the client area; the frame and caption are added around it.
    AdjustWindowRect(&rc, dwStyle, FALSE);
    return CreateWindowExA(0, "VqGdiDemo", "VqGdi demo", dwStyle, 0, 0, rc.right - rc.left,
                           rc.bottom - rc.top, nullptr, nullptr, wc.hInstance, nullptr);
}

// Empties the queue before it answers, so a close request among the waiting messages shows up in
// this same call.
bool DemoPumpMessages()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return !gbClosed;
}

void DemoResizeWindow(HWND hWnd, int nWidth, int nHeight)
{
    if (!hWnd)
        return;
    RECT rc = {0, 0, nWidth, nHeight};
    AdjustWindowRect(&rc, kdwStyle, FALSE);
    // The flags make the call ignore the zero position and the null window order, so only the size
    // changes.
    SetWindowPos(hWnd, nullptr, 0, 0, rc.right - rc.left, rc.bottom - rc.top,
                 SWP_NOMOVE | SWP_NOZORDER);
}

bool DemoWindowIsReal()
{
    return true;
}

// An existing directory counts as success, but a file of that name does not. Missing parent
// directories are not created.
bool DemoMakeDir(const char* pszPath)
{
    if (CreateDirectoryA(pszPath, nullptr))
        return true;
    DWORD dwAttributes = GetFileAttributesA(pszPath);
    // The failure value has all bits set, the directory bit among them, so it must be ruled out
    // first.
    return dwAttributes != INVALID_FILE_ATTRIBUTES && (dwAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

namespace {

// One argument as the C runtime splits a command line: quoted, each run of backslashes before
// a quote doubled, the quote escaped, so that no character of it can end the argument.
void AppendArgument(std::string& strLine, const std::string& strArg)
{
    strLine += '"';
    // Backslashes are held back and counted, because how many to write depends on the character
    // after the run.
    size_t nSlashes = 0;
    for (char ch : strArg) {
        if (ch == '\\') {
            nSlashes++;
            continue;
        }
        // Before a quote, a run of one becomes three: two that read as one backslash and one that
        // escapes the quote. Before other characters the run is written unchanged.
        strLine.append(ch == '"' ? 2 * nSlashes + 1 : nSlashes, '\\');
        nSlashes = 0;
        strLine += ch;
    }
    strLine.append(2 * nSlashes, '\\');
    strLine += '"';
}

}  // namespace

// Waits for the program to end and returns its exit code, or -1 if it could not be started. The
// first argument is the program itself.
int DemoRunProgram(const std::vector<std::string>& args)
{
    std::string strLine;
    for (const std::string& str : args) {
        if (!strLine.empty())
            strLine += ' ';
        AppendArgument(strLine, str);
    }
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    // With no application name given, the program is taken from the start of the command line.
    // That parameter must be writable, hence data() on a non-const string.
    if (!CreateProcessA(nullptr, strLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                        nullptr, nullptr, &si, &pi))
        return -1;
    // Without the wait, the exit code read below could be the still-running value.
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD dwCode = 0;
    GetExitCodeProcess(pi.hProcess, &dwCode);
    // The thread and process handles both belong to the caller of CreateProcessA and are closed
    // separately.
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return int(dwCode);
}

void DemoDestroyWindow(HWND hWnd)
{
    if (hWnd)
        DestroyWindow(hWnd);
}
