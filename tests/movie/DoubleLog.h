/* How each double's source writes into the doubles' one log (see MovieDoubles.h). */
#ifndef VQ_DOUBLELOG_H
#define VQ_DOUBLELOG_H

#include <cstddef>
#include <initializer_list>
#include "MovieDoubles.h"

/* Pointers are logged as their address. */
inline long long P(const void* p) { return static_cast<long long>(reinterpret_cast<size_t>(p)); }

inline void Log(int nOp, std::initializer_list<long long> args, const char* pszText = nullptr)
{
    MovRecord(nOp, static_cast<int>(args.size()), args.begin(), pszText);
}

/* A script the suite hands over; none is the all-zero script. */
template <class Script> void TakeScript(Script& tScript, const Script* ptGiven)
{
    tScript = ptGiven ? *ptGiven : Script{};
}

#endif
