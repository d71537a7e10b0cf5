#pragma once

#include <cstddef>
#include <string_view>

namespace vellomar {

// Where a front end takes a cut's result as it is made: the door's output contract.
//   write(bytes)  the next bytes of the result, a block of about blockSize() at a
//                 time (the last may be smaller); a character may span two blocks
//   discard()     the text proved blank: what write() gave so far is not the
//                 result, which is empty
// A text that holds only bytes up to U+0020 gives no pieces. That is only known at
// its end, so blocks may come before the door calls discard().
class ResultSink
{
public:
    virtual ~ResultSink() = default;
    virtual void write(std::string_view bytes) = 0;
    virtual void discard() = 0;
    // Large enough that a call costs nothing beside the bytes.
    virtual std::size_t blockSize() const { return std::size_t(1) << 20; }
};

} // namespace vellomar
