/*
 * Settles which tier the process uses: build and processor set a ceiling, and the environment or a
 * later call picks at or below it. The choice lives in one atomic, set on first use.
 */
#include "core/base/Platform.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

namespace vellomar {

namespace {

std::atomic<Tier> &chosenTier()
{
    static std::atomic<Tier> tier = [] {
        const char *asked = std::getenv("VELLOMAR_TIER");
        const std::optional<Tier> named = asked ? tierNamed(asked) : std::nullopt;
        // An unset or unknown name counts as Avx2, which the minimum then lowers to the ceiling;
        // this relies on tiers being ordered from least to most capable.
        return std::min(named.value_or(Tier::Avx2), bestTier());
    }();
    return tier;
}

} // namespace

Tier bestTier()
{
#if defined(VELLOMAR_X86)
    // The flags the AVX2 files are built with, no more and no fewer. The check
    // includes the system's support for the wide registers.
    static const bool avx2
        = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
    return avx2 ? Tier::Avx2 : Tier::Vector128;
#elif defined(VELLOMAR_WASM_SIMD)
    return Tier::Vector128;
#else
    return Tier::Portable;
#endif
}

Tier activeTier()
{
    return chosenTier().load(std::memory_order_relaxed);
}

Tier useTier(Tier tier)
{
    const Tier used = std::min(tier, bestTier());
    chosenTier().store(used, std::memory_order_relaxed);
    // May be lower than the tier asked for.
    return used;
}

std::string_view tierName(Tier tier)
{
    switch (tier) {
    case Tier::Portable:
        return "portable";
    case Tier::Vector128:
#if defined(VELLOMAR_WASM_SIMD)
        return "simd128";
#else
        return "sse2";
#endif
    case Tier::Avx2:
        return "avx2";
    }
    return {};
}

std::optional<Tier> tierNamed(std::string_view name)
{
    for (const Tier tier : {Tier::Portable, Tier::Vector128, Tier::Avx2}) {
        // Exact, case-sensitive match against this build's names: "sse2" is unknown where
        // Vector128 is called "simd128".
        if (tierName(tier) == name)
            return tier;
    }
    return std::nullopt;
}

} // namespace vellomar
