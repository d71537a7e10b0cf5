/*
 * Checks how the tier of the kernels is chosen, from the environment or by useTier, and that it
 * stays within what the machine has.
 */
#include "core/base/Platform.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace vellomar;

namespace {

TEST(Platform, TheEnvironmentOrUseTierChoosesATierTheMachineHas)
{
    // ctest runs the kernels' tests with VELLOMAR_TIER set to each tier.
    const char *asked = std::getenv("VELLOMAR_TIER");
    // An unset or unknown name means the best tier, and a known one is capped there: asking for
    // Avx2 where Vector128 is the best expects Vector128.
    const Tier expected = asked && tierNamed(asked) ? std::min(*tierNamed(asked), bestTier()) : bestTier();
    EXPECT_EQ(activeTier(), expected);

    EXPECT_EQ(useTier(Tier::Portable), Tier::Portable);
    EXPECT_EQ(activeTier(), Tier::Portable);
    EXPECT_EQ(useTier(Tier::Avx2), bestTier()); // never above what the machine has
    EXPECT_EQ(activeTier(), bestTier());
    // Puts back the tier the run started with, since useTier's choice outlasts this test.
    useTier(expected);
}

TEST(Platform, TiersAreNamedAsTheEnvironmentNamesThem)
{
    for (const Tier tier : {Tier::Portable, Tier::Vector128, Tier::Avx2})
        EXPECT_EQ(tierNamed(tierName(tier)), tier);
    EXPECT_EQ(tierNamed("AVX2"), std::nullopt);
    EXPECT_EQ(tierNamed(""), std::nullopt);
}

TEST(Platform, AVectorBuildHasTheVectorTiers)
{
#if defined(VELLOMAR_VECTORS)
    EXPECT_GE(bestTier(), Tier::Vector128);
#else
    EXPECT_EQ(bestTier(), Tier::Portable);
#endif
}

} // namespace
