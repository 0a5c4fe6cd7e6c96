// How GoogleTest prints this component's types in a failure message, for every test that compares
// them: without a printer it shows their raw bytes. Test-only; each type has its one printer here.
#ifndef REFRESH_TEST_PRINTERS_H_
#define REFRESH_TEST_PRINTERS_H_

#include <gtest/gtest.h>

#include <ostream>

#include "refresh/refresh.h"

namespace refresh {

// (recipient id or nullopt, succeeded, error or nullopt), as in "("r-2", false, "cannot reach")".
inline void PrintTo(const RefreshOutcome& outcome, std::ostream* os) {
  *os << "(" << testing::PrintToString(outcome.recipient_id) << ", " << std::boolalpha
      << outcome.succeeded << ", " << testing::PrintToString(outcome.error) << ")";
}

}  // namespace refresh

#endif  // REFRESH_TEST_PRINTERS_H_
