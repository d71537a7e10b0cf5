// Put before the engine's tests in WebAssembly: Node's VELLOMAR_TIER reaches the
// engine's getenv(), so that ctest runs the suites on each tier as it does natively.
Module['preRun'] = [function () {
    if (process.env.VELLOMAR_TIER)
        ENV.VELLOMAR_TIER = process.env.VELLOMAR_TIER;
}];
