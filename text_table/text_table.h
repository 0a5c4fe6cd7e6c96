// The text table: TextMap (text_map.h), a hash map from owned text to a value, and TextSet
// (text_set.h), a hash set of owned texts, both hashed by TextHash (text_hash.h). Include this
// header for both.
#ifndef TEXT_TABLE_TEXT_TABLE_H_
#define TEXT_TABLE_TEXT_TABLE_H_

#include "text_table/text_map.h"  // IWYU pragma: export
#include "text_table/text_set.h"  // IWYU pragma: export

#endif  // TEXT_TABLE_TEXT_TABLE_H_
