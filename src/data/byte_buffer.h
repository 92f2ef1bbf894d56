// A byte buffer whose resize leaves the new bytes unset, for buffers that a
// read fills right away.
#pragma once

#include <cstdint>

#include "platform/memory_blocks.h"

using ByteBuffer = hh::UnsetVector<std::uint8_t>;
using hh::PrefaultForWrite;
