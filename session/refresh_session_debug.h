// What tests may watch of a session's inner workings, kept out of RefreshSession's interface: every
// move its cards make, as the session makes it, so that the list of transitions the header states
// (kCardTransitions) is checked against the session itself. Nothing in a program's own code should
// depend on it.
#ifndef SESSION_REFRESH_SESSION_DEBUG_H_
#define SESSION_REFRESH_SESSION_DEBUG_H_

#include <cstddef>

#include "session/refresh_session.h"

namespace session {
inline namespace DASHBOARD_REFRESH_ABI_NAMESPACE {

struct SessionDebugAccess {
  static void observe(RefreshSession& session, void (*observer)(void*, const CardTransition&),
                      void* context) noexcept {
    session.move_observer_ = observer;
    session.move_context_ = context;
  }
  static std::size_t deadline_entries(const RefreshSession& session) noexcept {
    return session.deadlines_.size() +
           (session.newest_deadline_.slot != RefreshSession::kNoSlot ? 1 : 0);
  }
};

// From now on, calls `observer(context, move)` for every move a card of `session` makes, and so
// do the session's clones and the session it is moved into; null stops it. `context` must outlive
// every such call.
inline void observe_card_moves(RefreshSession& session,
                               void (*observer)(void* context, const CardTransition& move),
                               void* context) noexcept {
  SessionDebugAccess::observe(session, observer, context);
}

// How many deadlines the session keeps, those of requests that have ended since included: an ended
// request leaves its deadline behind until it reaches the top of the heap or the heap is compacted.
inline std::size_t deadline_entries(const RefreshSession& session) noexcept {
  return SessionDebugAccess::deadline_entries(session);
}

}  // namespace DASHBOARD_REFRESH_ABI_NAMESPACE
}  // namespace session

#endif  // SESSION_REFRESH_SESSION_DEBUG_H_
