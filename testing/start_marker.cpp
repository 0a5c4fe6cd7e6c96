// Linked into every program of a build whose tests run under Wine, through cmake/wine_run.sh: as
// the program starts, before main and before any other static constructor of the program, it
// creates a file in the folder that DASHBOARD_REFRESH_START_MARKERS names. The wrapper tries a run
// again only when it finds no such file, so a program that started and failed, however rarely and
// however early (a static constructor of its own that exits or crashes), is never run a second
// time to hide it. Without the variable it does nothing.
#include <array>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

namespace {

struct StartMarker {
  StartMarker() {
    // Before main, no other thread can change the environment.
    const char* const folder =
        std::getenv("DASHBOARD_REFRESH_START_MARKERS");  // NOLINT(concurrency-mt-unsafe)
    if (folder == nullptr || *folder == '\0') return;
    // No heap: the program may replace operator new with one whose own state is not constructed
    // yet. A marker that cannot be written (its path too long included) shows as a start that
    // never happened: the run then fails after its tries, which is loud enough to be found.
    std::array<char, 4096> path{};
    const int length = std::snprintf(path.data(), path.size(), "%s/started", folder);
    if (length < 0 || static_cast<std::size_t>(length) >= path.size()) return;
    if (std::FILE* const marker = std::fopen(path.data(), "w")) (void)std::fclose(marker);
  }
};

// The first priority a program may use (GCC keeps 0 to 100 for its run time): static objects
// without a priority, in any object file or library of the program, are constructed after this
// one, whatever the link order. The marker needs only the C library, which is ready before any
// static constructor runs.
#if defined(__GNUC__)
#define DASHBOARD_REFRESH_FIRST_CONSTRUCTED __attribute__((init_priority(101)))
#else
#define DASHBOARD_REFRESH_FIRST_CONSTRUCTED
#endif

const StartMarker kStartMarker DASHBOARD_REFRESH_FIRST_CONSTRUCTED;

}  // namespace
