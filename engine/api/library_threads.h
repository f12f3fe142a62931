// Engine instances may work on several threads at once, one instance per thread, once the
// libraries below the engine have been set up from a single thread.
#pragma once

namespace tallowin {

// Call once on the main thread before threads create engine instances (it sets up libxml2's
// parser, which is not safe to set up from several threads at once). Calling again is harmless.
void PrepareEngineForThreads();

}  // namespace tallowin
