#pragma once

#include "core/cut/CutRule.h"
#include "core/decode/Encoding.h"
#include "core/pipeline/ResultForm.h"

// What a front end asks of the engine, in one description: the CLI fills it from its
// options, the window from its controls.

namespace vellomar {

struct CutJob
{
    int width = 10;               // what a piece holds, as `rule` counts; below 1 is refused for a text not blank
    CutRule rule;                 // what the width counts, the punctuation rule, ambiguous width
    ReadAs readAs = ReadAs::Auto; // how a source's bytes are read
    ResultForm form;              // the result's encoding and line ends
};

} // namespace vellomar
