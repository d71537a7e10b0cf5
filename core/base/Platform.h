#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string_view>

// The processor the byte work runs on. On x86-64 the vector files are built twice:
// with the SSE2 that every x86-64 processor has, and with -mavx2 -mbmi2 -mpopcnt
// (core/CMakeLists.txt), which bestTier() checks for at run time. In WebAssembly they
// are built once, with SIMD128, where the build asks for it (-msimd128): a module
// with it runs only where the browser has it, so the page chooses the module.
// VELLOMAR_PORTABLE builds the portable code alone.
#if defined(__x86_64__) && !defined(VELLOMAR_PORTABLE)
#define VELLOMAR_X86 1
#define VELLOMAR_VECTORS 1
#elif defined(__wasm_simd128__) && !defined(VELLOMAR_PORTABLE)
#define VELLOMAR_WASM_SIMD 1
#define VELLOMAR_VECTORS 1
#endif

namespace vellomar {

// The kinds of code that every kernel has, slowest first: the portable code, vectors
// of 16 bytes (SSE2 on x86-64, SIMD128 in WebAssembly) and of 32 (AVX2, x86-64 only).
enum class Tier { Portable, Vector128, Avx2 };

// The best tier that this build and this processor have.
Tier bestTier();

// The tier every kernel uses: the best, or a lower one asked for in the environment
// as VELLOMAR_TIER=portable|sse2|avx2 (|simd128 in WebAssembly) or by useTier(); never
// above the best.
Tier activeTier();

// Makes `tier`, or the best when it is above that, the active one; returns the one
// now active. The tests run every kernel through it.
Tier useTier(Tier tier);

// The entry of `byTier`, one per tier from the slowest, that the active tier runs:
// each layer keeps the kernels of each tier in one such table, chosen in one place.
template <typename Kernels, std::size_t N>
const Kernels &ofActiveTier(const Kernels (&byTier)[N])
{
    return byTier[std::min(std::size_t(activeTier()), N - 1)];
}

std::string_view tierName(Tier tier);
std::optional<Tier> tierNamed(std::string_view name);

} // namespace vellomar
