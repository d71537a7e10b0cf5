#pragma once

#include <cstddef>

namespace vellomar {

// Decoding of GB18030, the Chinese national encoding (a superset of GBK and GB2312).
// The single byte 0x80 is the euro sign, as Windows' Chinese code page has it.
// Every sequence that cannot be decoded becomes U+FFFD: a byte that cannot start a
// sequence or a lead byte whose following bytes do not fit (only the lead is taken),
// and a well-formed sequence that maps to no character (the whole sequence).

// Decodes [p, end) to UTF-8 at `out`, which has room for 3 bytes per input byte
// and one more.
// When `last` is false, a sequence cut off by `end` is left undecoded. Returns the
// end of what was decoded; `written` receives the bytes written.
const char *gb18030ToUtf8(const char *p, const char *end, bool last, char *out, std::ptrdiff_t &written);

// Encodes [p, end), whole characters of valid UTF-8, as GB18030 at `out`, which has
// room for 2 bytes per input byte; returns the end of what was written. The 24
// characters that GB18030-2022 gave two-byte codes get those; the Private Use code
// points that GB18030-2005 read those codes as get them too, so that a text read by
// an older decoder is written back as it came.
char *utf8ToGb18030(const char *p, const char *end, char *out);

} // namespace vellomar
