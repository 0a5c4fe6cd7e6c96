// What tests and tuning may read of a table's inner state, kept out of TextMap's and TextSet's
// interfaces: how many groups a search reads, and which of its two hashes a table uses. Nothing in
// a program's own code should depend on either.
#ifndef TEXT_TABLE_TABLE_DEBUG_H_
#define TEXT_TABLE_TABLE_DEBUG_H_

#include <cstddef>
#include <string_view>

#include "text_table/text_map.h"
#include "text_table/text_set.h"

namespace text_table {

namespace table_internal {

struct DebugAccess {
  // The insertion's search reads the groups a lookup reads, and stops where it stops; it is the
  // one that reports how many.
  template <typename Value, typename Hash>
  static std::size_t groups_probed(const TextMap<Value, Hash>& table, std::string_view key) {
    using Map = TextMap<Value, Hash>;
    if (table.groups_ == 0) return 0;
    return table.template search<Map::ProbeFor::kInsertion>(key, Map::hash_under(table.keyed_, key))
        .groups;
  }
  template <typename Value, typename Hash>
  static bool uses_keyed_hash(const TextMap<Value, Hash>& table) {
    return table.keyed_;
  }
  static const TextSet::Texts& texts(const TextSet& set) { return set.texts_; }
};

}  // namespace table_internal

// How many groups of control bytes a search for `key` reads: 1 when the key, or the empty slot
// that proves it absent, is in its home group; 0 for a table without storage. A measure of how
// well the hash spreads keys. Copies and allocates nothing.
template <typename Value, typename Hash>
std::size_t groups_probed(const TextMap<Value, Hash>& table, std::string_view key) noexcept {
  return table_internal::DebugAccess::groups_probed(table, key);
}
inline std::size_t groups_probed(const TextSet& set, std::string_view text) noexcept {
  return groups_probed(table_internal::DebugAccess::texts(set), text);
}

// Whether `table` has moved to its keyed hash (see "Crafted ids" in text_map.h). A fresh or
// moved-from table is on the fast one; a copy is on the hash of its original.
template <typename Value, typename Hash>
bool uses_keyed_hash(const TextMap<Value, Hash>& table) noexcept {
  return table_internal::DebugAccess::uses_keyed_hash(table);
}

}  // namespace text_table

#endif  // TEXT_TABLE_TABLE_DEBUG_H_
