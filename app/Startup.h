#pragma once

namespace vellomar {

// The window program: one copy per user session, the look "Sky", the main window,
// the event loop. Returns the exit status.
int runApplication(int argc, char *argv[]);

} // namespace vellomar
