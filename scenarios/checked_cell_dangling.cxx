// Uses of CheckedCell that clang must refuse at build time (with -Werror=dangling), and the safe
// form beside them. Not part of any target: the CTest tests in CMakeLists.txt compile it once per
// form, selected by a macro, and expect the two dangling forms to fail with -Wdangling. Its
// extension keeps it out of the project's *.cpp sources and their static checks.
#include "scenarios/checked_cell.h"

namespace {
int copy_of(const int& value) { return value; }
}  // namespace

int main() {
#if defined(VALUE_OUTLIVES_ITS_ACCESS)
  const scenarios::CheckedCell<int> cell("calls", 1);
  const int& value = *cell.read();  // the access closes at the end of this line
  return copy_of(value);
#elif defined(ACCESS_OUTLIVES_ITS_CELL)
  const auto reader = scenarios::CheckedCell<int>("calls", 1).read();  // the cell is a temporary
  return copy_of(*reader);
#else
  const scenarios::CheckedCell<int> cell("calls", 1);
  const auto reader = cell.read();
  const int& value = *reader;  // held no longer than the access
  return copy_of(value);
#endif
}
