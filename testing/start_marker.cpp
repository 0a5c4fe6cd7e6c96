// Linked into every program of a build whose tests run under Wine, through cmake/wine_run.sh: as
// the program starts, before main and before every static constructor of the program at any
// priority, it creates a file in the folder that DASHBOARD_REFRESH_START_MARKERS names. The
// wrapper tries a run again only when it finds no such file, so a program that started and failed,
// however rarely and however early (a static constructor of its own that exits or crashes, at
// priority 101 or one kept for the run time), is never run a second time to hide it. Without the
// variable it does nothing.
//
// Why it runs first: it is not a static constructor. Every constructor, of every priority, is run
// by the C run time's start-up code, which the program's entry point calls.
// - On Windows the marker is a TLS callback (section .CRT$XLB). The loader calls an executable's
//   TLS callbacks for DLL_PROCESS_ATTACH before it calls the entry point, so before the run time
//   has started at all; the marker therefore uses the Windows API alone.
// - On an ELF system (the native build, where the wrapper's own tests run the probe) it is an
//   entry of .preinit_array, which the dynamic loader, or a static program's start-up code, runs
//   before .init_array and its prioritised entries. A sanitizer's run time may not be ready by
//   then, so the marker calls only open and close.
#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include <array>
#include <cstddef>
#include <string_view>

namespace {

// The marker's path, "FOLDER/started", in `path`; false where it does not fit (a marker that cannot
// be written shows as a start that never happened: the run then fails after its tries, which is
// loud enough to be found). No heap, and no library call that a sanitizer watches.
constexpr std::string_view kMarkerName = "/started";
using MarkerPath = std::array<char, 4096>;

bool marker_path(std::string_view folder, MarkerPath& path) {
  if (folder.size() + kMarkerName.size() >= path.size()) return false;
  std::size_t at = 0;
  for (const char c : folder) path[at++] = c;
  for (const char c : kMarkerName) path[at++] = c;
  path[at] = '\0';
  return true;
}

#if defined(_WIN32)

void NTAPI mark_start(PVOID /*module*/, DWORD reason, PVOID /*reserved*/) {
  if (reason != DLL_PROCESS_ATTACH) return;
  MarkerPath folder{};
  const DWORD length = GetEnvironmentVariableA("DASHBOARD_REFRESH_START_MARKERS", folder.data(),
                                               static_cast<DWORD>(folder.size()));
  if (length == 0 || length >= folder.size()) return;
  MarkerPath path{};
  if (!marker_path(std::string_view(folder.data(), length), path)) return;
  const HANDLE marker = CreateFileA(path.data(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (marker != INVALID_HANDLE_VALUE) (void)CloseHandle(marker);
}

#else

// The environment is read from the loader's argument: the C library's own copy of its address may
// not be set yet.
void mark_start(int /*argc*/, char** /*argv*/, char** envp) {
  constexpr std::string_view kVariable = "DASHBOARD_REFRESH_START_MARKERS=";
  std::string_view folder;
  for (char** entry = envp; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view variable = *entry;
    if (variable.starts_with(kVariable)) folder = variable.substr(kVariable.size());
  }
  if (folder.empty()) return;
  MarkerPath path{};
  if (!marker_path(folder, path)) return;
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg,hicpp-vararg): open(2) takes its mode so
  const int marker = ::open(path.data(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (marker >= 0) (void)::close(marker);
}

#endif

}  // namespace

#if defined(_WIN32)
// The TLS directory that makes the loader call the callbacks between .CRT$XLA and .CRT$XLZ; the
// MinGW-w64 run time defines it, and naming it here keeps it in the program.
extern "C" const IMAGE_TLS_DIRECTORY _tls_used;  // NOLINT(bugprone-reserved-identifier)
extern "C" {
[[gnu::used]] const void* const dashboard_refresh_tls_directory = &_tls_used;
[[gnu::section(".CRT$XLB"), gnu::used]] const PIMAGE_TLS_CALLBACK dashboard_refresh_start_marker =
    mark_start;
}
#else
extern "C" {
[[gnu::section(".preinit_array"),
  gnu::used]] void (*const dashboard_refresh_start_marker)(int, char**, char**) = mark_start;
}
#endif
