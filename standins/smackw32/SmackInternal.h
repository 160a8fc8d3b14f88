// What the fuzz target and the benchmark reach beyond the library's six exports.
#pragma once

#include <cstddef>
#include "smack.h"

// SmackOpen on a movie already in memory, which must outlive the handle.
Smack* SmackOpenMemory(const void* pvData, size_t cbData) noexcept;
