/* Exports of the sprite library the driver was loaded with: the recording double in its
 * folder, our stand-in elsewhere. */
#ifndef VQ_LIBRARYSYMBOL_H
#define VQ_LIBRARYSYMBOL_H

#include <windows.h>
#include <cstdio>
#include <cstdlib>
#ifndef _WIN32
#include <dlfcn.h>
#endif

/* A named export. */
template <class F> F LibrarySymbol(const char* pszName)
{
#ifdef _WIN32
    HMODULE hModule = LoadLibraryA("VqCMP.dll");
    void* pfn = hModule ? reinterpret_cast<void*>(GetProcAddress(hModule, pszName)) : nullptr;
#else
    void* pfn = dlsym(RTLD_DEFAULT, pszName);
#endif
    if (!pfn) {
        fprintf(stderr, "the sprite library has no export %s\n", pszName);
        exit(2);
    }
    return reinterpret_cast<F>(pfn);
}

/* One of the maker's operations: by ordinal on Windows, by name natively. */
template <class F> F LibraryOperation(const char* pszName, int nOrdinal)
{
#ifdef _WIN32
    HMODULE hModule = LoadLibraryA("VqCMP.dll");
    void* pfn = hModule ? reinterpret_cast<void*>(
                              GetProcAddress(hModule, MAKEINTRESOURCEA(nOrdinal)))
                        : nullptr;
    if (!pfn) {
        fprintf(stderr, "the sprite library has no ordinal %d\n", nOrdinal);
        exit(2);
    }
    return reinterpret_cast<F>(pfn);
#else
    (void)nOrdinal;
    return LibrarySymbol<F>(pszName);
#endif
}

#endif
