#pragma once

#include <QtGlobal>

namespace vellomar {

// The end of the longest prefix of [p, end) made of whole, valid UTF-8 sequences
// (no overlongs, no surrogates, nothing above U+10FFFF). `invalid` tells whether the
// scan stopped at a bad sequence rather than at a sequence cut off by `end`.
const char *validUtf8Prefix(const char *p, const char *end, bool &invalid);

// Decodes strict UTF-8 (as above) to UTF-16 into `out`, which has room for one unit
// per byte. Returns the units written, or -1 when the text is not valid UTF-8.
qsizetype utf8ToUtf16(const char *p, const char *end, char16_t *out);

} // namespace vellomar
