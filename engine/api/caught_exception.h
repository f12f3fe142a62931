// How the engine interface treats an exception it has caught. Running out of memory and a
// failure of the system (std::runtime_error: a file that cannot be opened or created) are
// conditions of the run and become the operation's error result. Any other exception (a
// std::logic_error such as out_of_range, a bad_function_call, a foreign type) is a fault of
// the engine: with assertions on (the sanitizer build and the fuzzers) the process stops here
// so that the fault is seen; in a release build it becomes the error result too, because no
// exception leaves the interface.
#pragma once

#include <cassert>
#include <exception>
#include <new>
#include <stdexcept>

namespace tallowin {

// Call only inside a catch block.
inline void NoteCaughtException() noexcept {
    try {
        throw;
    } catch (const std::bad_alloc&) {
    } catch (const std::runtime_error&) {
    } catch (...) {
        assert(false && "a fault of the engine reached its interface");
    }
}

}  // namespace tallowin
