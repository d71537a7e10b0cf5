#pragma once

#include <QtGlobal>

namespace vellomar {

// The end of the longest prefix of [p, end) made of whole, valid UTF-8 sequences
// (no overlongs, no surrogates, nothing above U+10FFFF). `invalid` tells whether the
// scan stopped at a bad sequence rather than at a sequence cut off by `end`.
const char *validUtf8Prefix(const char *p, const char *end, bool &invalid);

} // namespace vellomar
