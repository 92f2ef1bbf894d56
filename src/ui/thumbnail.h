// A small copy of a picture for a list: scaled down by area averaging to
// fit a box, for the buttons that show an entry beside its text.
#pragma once

#include <cstdint>

#include "platform/gdi.h"

// A new bitmap of source fitting within maxWidth x maxHeight, its
// proportions kept (a picture that fits is copied as it is); null for a null
// source or when no bitmap can be made. The caller owns the result.
hh::HBITMAP MakeThumbnail(hh::HBITMAP source, std::int32_t maxWidth, std::int32_t maxHeight);
