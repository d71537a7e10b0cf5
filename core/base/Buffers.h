#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>

namespace vellomar {

// An array left as it comes, for buffers written before they are read:
// std::make_unique_for_overwrite, which the C++ library of the WebAssembly build
// does not have yet.
template <typename T>
requires std::is_unbounded_array_v<T> std::unique_ptr<T> makeForOverwrite(std::size_t size)
{
    return std::unique_ptr<T>(new std::remove_extent_t<T>[size]);
}

} // namespace vellomar
