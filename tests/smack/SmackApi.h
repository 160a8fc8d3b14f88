// The video library's six operations as the driver imports them: by their decorated names
// from smackw32.dll on Windows, by plain name from libsmackw32.so natively.
#pragma once

#include <windows.h>
#include <cstdio>
#include <cstdlib>
#ifndef _WIN32
#include <dlfcn.h>
#endif

#include "smack.h"

// Looks up the library's entry points at run time and keeps them as plain function pointers. Smk()
// fills the table on its first call, with one SmackSymbol lookup per field, and later calls return
// the same table. A library or export that cannot be found ends the process with status 2, so
// callers need no null checks.
struct SmackApi {
    Smack*(__stdcall* pfnOpen)(const char*, DWORD, DWORD);
    void(__stdcall* pfnToBuffer)(Smack*, DWORD, DWORD, DWORD, DWORD, void*, DWORD);
    DWORD(__stdcall* pfnWait)(Smack*);
    DWORD(__stdcall* pfnDoFrame)(Smack*);
    void(__stdcall* pfnNextFrame)(Smack*);
    void(__stdcall* pfnClose)(Smack*);
};

template <class F> void SmackSymbol(F* ppfn, const char* pszDecorated, const char* pszPlain)
{
#ifdef _WIN32
    (void)pszPlain;
    // Each lookup loads the library again, which only raises its reference count. It is not freed
    // here, so the pointers stay valid.
    HMODULE hModule = LoadLibraryA("smackw32.dll");
    void* pfn = hModule ? reinterpret_cast<void*>(GetProcAddress(hModule, pszDecorated)) : nullptr;
    const char* pszName = pszDecorated;
#else
    (void)pszDecorated;
    void* hLibrary = dlopen("libsmackw32.so", RTLD_NOW);
    void* pfn = hLibrary ? dlsym(hLibrary, pszPlain) : nullptr;
    const char* pszName = pszPlain;
#endif
    if (!pfn) {
        fprintf(stderr, "the video library has no export %s\n", pszName);
        exit(2);
    }
    *ppfn = reinterpret_cast<F>(pfn);
}

inline const SmackApi& Smk()
{
    static const SmackApi api = [] {
        SmackApi a;
        // The number after @ is the argument size in bytes: three 4-byte arguments give 12, and
        // SmackToBuffer's seven give 28.
        SmackSymbol(&a.pfnOpen, "_SmackOpen@12", "SmackOpen");
        SmackSymbol(&a.pfnToBuffer, "_SmackToBuffer@28", "SmackToBuffer");
        SmackSymbol(&a.pfnWait, "_SmackWait@4", "SmackWait");
        SmackSymbol(&a.pfnDoFrame, "_SmackDoFrame@4", "SmackDoFrame");
        SmackSymbol(&a.pfnNextFrame, "_SmackNextFrame@4", "SmackNextFrame");
        SmackSymbol(&a.pfnClose, "_SmackClose@4", "SmackClose");
        return a;
    }();
    return api;
}
