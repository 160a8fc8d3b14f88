/* Movie and banner playback. Until the video library is part of the build, every open fails
 * the way an open of a missing file does: the record is left with nothing open. */
#include <windows.h>
#include "gdiInternal.h"

void __cdecl gdiMovieOpen(const char* pszName, MovieState* ptMovie, char chKind) noexcept
{
    (void)pszName;
    ptMovie->chKind = chKind;
    if (chKind == 's' || chKind == 'p')
        gdiMovieClose(ptMovie);
}

void __cdecl gdiMovieUpdate(MovieState* ptMovie) noexcept
{
    (void)ptMovie;
}

void __cdecl gdiMovieClose(MovieState* ptMovie) noexcept
{
    ptMovie->chKind = 0;
}
