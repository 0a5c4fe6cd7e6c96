// How GoogleTest prints this component's types in a failure message, for every test that compares
// them: without a printer it shows their raw bytes. Test-only; each type has its one printer here.
#ifndef SESSION_TEST_PRINTERS_H_
#define SESSION_TEST_PRINTERS_H_

#include <ostream>

#include "dashboard/test_printers.h"
#include "session/refresh_session.h"

namespace session {

// #sequence in slot N.
inline void PrintTo(const Ticket& ticket, std::ostream* os) {
  *os << '#' << ticket.sequence << " in slot " << ticket.slot;
}

inline void PrintTo(Refusal refusal, std::ostream* os) { *os << to_string(refusal); }

inline void PrintTo(CardMove move, std::ostream* os) { *os << to_string(move); }

}  // namespace session

#endif  // SESSION_TEST_PRINTERS_H_
