// Backends for the dispatch benchmark whose operations are compiled in another translation unit, so
// the compiler cannot see what they answer when it builds the dispatch around them, as with a real
// backend in an application.
#ifndef BENCH_DISPATCH_BACKENDS_H_
#define BENCH_DISPATCH_BACKENDS_H_

#include <string_view>

#include "refresh/refresh.h"

namespace dispatch_bench {

// Answers every call with a success, or with a failure carrying a short fresh message (short
// enough that std::string keeps it inline, so no allocation hides the dispatch's own cost).
class OpaqueBackend {
 public:
  explicit OpaqueBackend(bool fails) : fails_(fails) {}

  refresh::RefreshResult refresh_all() const;
  refresh::RefreshResult refresh_recipient(std::string_view recipient_id) const;

 private:
  bool fails_;
};

}  // namespace dispatch_bench

#endif  // BENCH_DISPATCH_BACKENDS_H_
