#pragma once

// Runs work and swallows any exception it throws: the few places where the system's work
// meets the game (the entry point, the exports) must never let one through. What the work
// finished stays; the rest keeps its defaults, as with a missing setting.
template <class Work>
void RunWithoutThrowing(Work&& work) noexcept {
    try {
        work();
    } catch (...) {
    }
}
