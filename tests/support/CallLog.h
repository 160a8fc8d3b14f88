/* What the suites of the logging doubles share: a double's log entry (an operation code and
 * its arguments as numbers) turned into comparable records. */
#ifndef VQ_CALLLOG_H
#define VQ_CALLLOG_H

#include <cstddef>
#include <vector>

/* Pointers are logged and compared as their address. */
inline long long Addr(const void* p) { return static_cast<long long>(reinterpret_cast<size_t>(p)); }

/* The arguments of one log entry of a double (anArgs, nArgs). */
template <class Entry> std::vector<long long> LoggedArgs(const Entry& t)
{
    return std::vector<long long>(t.anArgs, t.anArgs + t.nArgs);
}

/* The operation codes of a log, in order. */
template <class Call> std::vector<int> OpsOf(const std::vector<Call>& calls)
{
    std::vector<int> ops;
    for (const Call& c : calls)
        ops.push_back(c.nOp);
    return ops;
}

#endif
