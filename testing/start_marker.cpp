// Linked into every program of a build whose tests run under Wine, through cmake/wine_run.sh: as
// the program starts, before main, it creates a file in the folder that
// DASHBOARD_REFRESH_START_MARKERS names. The wrapper tries a run again only when it finds no such
// file, so a program that started and failed, however rarely, is never run a second time to hide
// it. Without the variable it does nothing.
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct StartMarker {
  StartMarker() {
    // Before main, no other thread can change the environment.
    const char* const folder =
        std::getenv("DASHBOARD_REFRESH_START_MARKERS");  // NOLINT(concurrency-mt-unsafe)
    if (folder == nullptr || *folder == '\0') return;
    const std::string path = std::string(folder) + "/started";
    // A marker that cannot be written shows as a start that never happened: the run then fails
    // after its tries, which is loud enough to be found.
    if (std::FILE* const marker = std::fopen(path.c_str(), "w")) (void)std::fclose(marker);
  }
};

const StartMarker kStartMarker;

}  // namespace
