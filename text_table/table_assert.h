// TEXT_TABLE_ASSERT(condition): checks an invariant or a precondition of the text table where it is
// relied on. A plain assert: on in builds without NDEBUG (the Debug builds that sanitize and fuzz
// the table), compiled out in optimised ones, so it costs a release build nothing.
#ifndef TEXT_TABLE_TABLE_ASSERT_H_
#define TEXT_TABLE_TABLE_ASSERT_H_

#include <cassert>

// A macro, so that the failure message names the condition and the line that broke it.
// NOLINTNEXTLINE(cppcoreguidelines-macro-usage)
#define TEXT_TABLE_ASSERT(condition) assert(condition)

#endif  // TEXT_TABLE_TABLE_ASSERT_H_
