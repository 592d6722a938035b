// The bitmap reader's own error: raised deep inside its stages (a field past the end of the
// headers, bytes that are no bitmap, coded data that shrank while being read) and caught at the
// reader's two boundaries, ReadBitmapLayout and PixelRows::Next, which hand its text on as a value.
// Nothing of it leaves the reader.
#pragma once

#include "platform/Language.h"

struct BitmapReadError {
    const Text* text;  // kTextStreamRead, kTextTooShortForBitmap or kTextInvalidBitmap
};
