// TextMap: a hash map from owned text to a value, behind every map of the dashboard view state
// (TextSet, in text_set.h, is a set of texts built on it).
//
// A flat open-addressing table, so that a fresh map holds no storage and a search chases no
// pointer; it keeps only what the view state needs (no single-entry removal).
// docs/benchmark_notes.md says why the project has one of its own and what its design choices
// measured.
//
// Layout: one heap block holds every entry inline, in one array of capacity() slots, followed by
// the control bytes, 16 per group of 15 slots (group.h): a byte per slot, kEmpty or, for a full
// slot, a byte of its key's hash; and an overflow byte. Other bits of the hash pick a key's home
// group and its overflow bit. A search reads a group's control bytes at once and compares keys
// only in the slots whose byte matches; it steps from group to group by 1, 2, 3, ... groups, a
// sequence that in a table of a power-of-two number of groups visits every group, and it stops
// at the first group whose overflow bit for the key is clear: no key with that bit was ever
// pushed past that group. An insertion takes the first empty slot on the sequence and sets its
// key's overflow bit in every full group it passes. What holds is table-wide: size() is at most
// 7/8 of capacity() (one less than capacity() in the first block), so some group has an empty slot;
// a group with an overflow bit set is full; and the probe, visiting every group, reaches a group
// that is not full, where every search ends. There is no single-entry removal, so no tombstone and
// no overflow bit is ever cleared.
//
// Growth rehashes every key into a new block, moving every entry: the first insertion allocates
// one group, the first growth makes four, and every later one doubles the groups; reserve makes
// the block a number of entries needs at once. An entry's address is therefore stable only until
// the next insertion; lookups, hits of try_emplace and copies of the table move nothing. An
// insertion moves entries only when it grows the table or moves it to the keyed hash (below), and
// then it moves every entry into a new block, so an entry found where it was shows that none moved.
// A fresh or moved-from table holds no heap storage.
//
// Crafted ids: a table hashes with Hash's fast hash until one insertion reads more than
// kFastHashGroupLimit groups to find its slot; it then rehashes every entry under Hash's keyed hash
// (SipHash-1-3 under the process's secret key, for TextHash) and keeps that hash for the rest of
// its life, growth included. Hence, whatever ids are inserted: on the fast hash every entry lies
// within kFastHashGroupLimit groups of its home, so a search that finds it reads at most that many;
// ids that collide under the fast hash cost one rehash of the table; and on the keyed hash no one
// without the key can choose ids that share a probe sequence. Every key stays findable throughout.
// Each table decides for itself; a copy keeps its original's hash.
//
// Keys are compared byte for byte and are never changed after insertion; there is at most one entry
// per key. Iteration visits every entry once, in an order that follows the process's random hash
// key: no code may rely on it. Running out of memory throws std::bad_alloc (the card setters are
// noexcept, so there it ends the process).
//
// Like a standard container: const members may run on several threads at once; an insertion needs
// exclusive access to the table.
#ifndef TEXT_TABLE_TEXT_MAP_H_
#define TEXT_TABLE_TEXT_MAP_H_

#include <algorithm>
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "text_table/group.h"
#include "text_table/table_assert.h"
#include "text_table/text_hash.h"

namespace text_table {

// A pair of hashes of texts fit for a TextMap: default-constructible, noexcept, and each the same
// for the same bytes for the whole life of the process. fast() is what a table uses first;
// keyed() is what it moves to when ids pile up under fast() (see "Crafted ids" above).
template <typename Hash>
concept TextHasher = std::default_initializable<Hash> &&
    requires(const Hash& hash, std::string_view text) {
  { hash.fast(text) }
  noexcept->std::same_as<std::size_t>;
  { hash.keyed(text) }
  noexcept->std::same_as<std::size_t>;
};

template <typename Value, TextHasher Hash>
class TextMap;

// One entry of a TextMap: its key, fixed when the entry was inserted, and its value.
template <typename Value>
class TextMapEntry {
 public:
  const std::string& key() const noexcept { return key_; }

  // A set's empty value takes no room.
  [[no_unique_address]] Value value;

 private:
  template <typename, TextHasher>
  friend class TextMap;

  template <typename... Args>
  explicit TextMapEntry(std::string&& key, Args&&... args)
      : value(std::forward<Args>(args)...), key_(std::move(key)) {}

  // Declared after the value, so that releasing an entry releases its key first.
  std::string key_;
};

namespace table_internal {

// A table on the fast hash moves to the keyed one when an insertion reads more groups than this:
// far past what well-spread ids need, reached only by ids that collide.
inline constexpr std::size_t kFastHashGroupLimit = 32;

// The groups of a table's first block, which holds all of its slots but one (14 entries), and of
// the block its first growth makes, which holds 7/8 of its slots (52) as every larger block does.
// Skipping two groups there lets a table of 100 entries grow twice (at its 15th and 53rd), where
// plain doubling would grow it three times, while a table of a few entries takes one group.
inline constexpr std::size_t kFirstBlockGroups = 1;
inline constexpr std::size_t kSecondBlockGroups = 4;

// Whether two texts hold the same bytes. Keys are short, so up to 32 bytes are compared as at most
// four pairs of overlapping loads rather than through a call to memcmp; nothing is read outside
// either text.
// always_inline: past g++'s size limit otherwise; bench/outside's setter at 100 1.01 -> 0.88.
[[gnu::always_inline]] inline bool same_bytes(std::string_view left,
                                              std::string_view right) noexcept {
  const std::size_t size = left.size();
  if (size != right.size()) return false;
  const char* const a = left.data();
  const char* const b = right.data();
  // Byte order does not matter for equality, so these are plain native loads.
  const auto differ = []<typename Word>(Word, const char* x, const char* y) {
    Word x_word;
    Word y_word;
    std::memcpy(&x_word, x, sizeof(Word));
    std::memcpy(&y_word, y, sizeof(Word));
    return x_word != y_word;
  };
  if (size >= 8) {
    if (size > 16) {
      if (size > 32) return std::memcmp(a, b, size) == 0;
      return !differ(std::uint64_t{}, a, b) && !differ(std::uint64_t{}, a + 8, b + 8) &&
             !differ(std::uint64_t{}, a + size - 16, b + size - 16) &&
             !differ(std::uint64_t{}, a + size - 8, b + size - 8);
    }
    return !differ(std::uint64_t{}, a, b) && !differ(std::uint64_t{}, a + size - 8, b + size - 8);
  }
  if (size >= 4) {
    return !differ(std::uint32_t{}, a, b) && !differ(std::uint32_t{}, a + size - 4, b + size - 4);
  }
  if (size == 0) return true;
  return a[0] == b[0] && a[size / 2] == b[size / 2] && a[size - 1] == b[size - 1];
}

// Asks the processor to start loading the cache line at `address`; no effect on the program. Its
// callers issue it in their own bodies, never through a helper of their own: g++ deletes a call of
// a helper that is not inlined, having found that it changes nothing (docs/benchmark_notes.md).
// always_inline: g++ 12 drops the fetch otherwise; BM_SetRefreshingExisting/1000000 1.01 -> 0.93.
[[gnu::always_inline]] inline void prefetch(const void* address) noexcept {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(address);
#else
  (void)address;
#endif
}

// Reads the debug-only state of a table for tests (table_debug.h).
struct DebugAccess;

}  // namespace table_internal

// A hash map from owned text to Value, with the properties listed at the top of this file.
template <typename Value, TextHasher Hash = TextHash>
class TextMap {
 public:
  using Entry = TextMapEntry<Value>;

  template <bool kConst>
  class Iterator;
  using iterator = Iterator<false>;
  using const_iterator = Iterator<true>;

  // A fresh table: no entries and no storage.
  TextMap() noexcept = default;
  // A deep copy: the same keys with copies of their values. Copying an empty table allocates
  // nothing.
  TextMap(const TextMap& other);
  TextMap& operator=(const TextMap& other);
  // Hands over the whole block; the source is left fresh.
  TextMap(TextMap&& other) noexcept;
  TextMap& operator=(TextMap&& other) noexcept;
  ~TextMap();

  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  // The number of slots: 0 for a fresh table, else 15 times a power of two.
  std::size_t capacity() const noexcept { return groups_ * table_internal::kGroupSlots; }

  // The entry of `key`, or null. Hashes once, copies nothing, allocates nothing.
  // always_inline (so search, try_emplace): an outside caller's code otherwise calls them, which
  // dashboard/check_inlined_calls.sh fails; rows in docs/benchmarks.md, "Inlined in every binary".
  [[gnu::always_inline]] inline Entry* find(std::string_view key) noexcept;
  [[gnu::always_inline]] inline const Entry* find(std::string_view key) const noexcept;

  // An owned key together with its hash under `table`'s current hash, for try_emplace. Built from
  // a borrowed text it hashes those bytes and then copies them, so that the hash need not wait for
  // the copy. A HashedKey may be given to any table of this type, at any time: try_emplace uses
  // its hash only when the receiving table hashes as `table` did when the HashedKey was made, and
  // hashes the text again otherwise (after `table` moved to the keyed hash, or for a table on the
  // other hash).
  class HashedKey {
   public:
    // always_inline: clang calls it otherwise; bench/outside's setter at 100 cards 0.85 -> 0.68.
    [[gnu::always_inline]] HashedKey(const TextMap& table, std::string_view text)
        : keyed_(table.keyed_), hash_(hash_under(table.keyed_, text)), text_(text) {}
    HashedKey(const TextMap& table, std::string&& text) noexcept
        : keyed_(table.keyed_), hash_(hash_under(table.keyed_, text)), text_(std::move(text)) {}

   private:
    friend class TextMap;

    bool keyed_;
    std::size_t hash_;  // hashed before the text is copied: declared, so built, first
    std::string text_;
  };

  // Get-or-create with an owned key: searches once, with the key's one hash. On a hit the existing
  // entry is returned unchanged, with its original key, and `key` is released when the call
  // returns; no value is built. On a miss the entry is built from `key` and Value(args...) and
  // inserted with the same hash, after growing the table if it is full (which moves every entry).
  // `args` may refer into this table. Returns the entry and whether it is new.
  // always_inline: see find.
  template <typename... Args>
  [[gnu::always_inline]] inline std::pair<Entry&, bool> try_emplace(HashedKey key, Args&&... args);
  // The same with a text moved in and hashed here.
  template <typename... Args>
  std::pair<Entry&, bool> try_emplace(std::string key, Args&&... args) {
    return try_emplace(HashedKey(*this, std::move(key)), std::forward<Args>(args)...);
  }

  // Makes room for `count` entries in all: until size() reaches `count`, no insertion grows the
  // table. When the table has room already it changes nothing; else it moves every entry into a
  // block of the capacity that growth would reach for `count`, as growth does. Running out of
  // memory throws std::bad_alloc and leaves the table as it was.
  void reserve(std::size_t count);

  iterator begin() noexcept { return {control_, control_end(), entries_}; }
  iterator end() noexcept { return {control_end(), control_end(), nullptr}; }
  const_iterator begin() const noexcept { return {control_, control_end(), entries_}; }
  const_iterator end() const noexcept { return {control_end(), control_end(), nullptr}; }

  // Equal when both hold the same keys with equal values, whatever their capacities.
  friend bool operator==(const TextMap& left,
                         const TextMap& right) requires std::equality_comparable<Value> {
    return left.size() == right.size() &&
           std::all_of(left.begin(), left.end(), [&right](const Entry& entry) {
             const Entry* other = right.find(entry.key());
             return other != nullptr && other->value == entry.value;
           });
  }

 private:
  friend struct table_internal::DebugAccess;

  static_assert(std::is_nothrow_move_constructible_v<Value>,
                "growth moves every entry and must not fail half-way");
  // A large block starts on a cache line, so that an entry of 64 or 128 bytes spans no more lines
  // than it must once the table is too large for the caches. A small one comes from plain
  // operator new, the cheaper call, when that aligns blocks for the control bytes' 16-byte loads.
  static constexpr std::size_t kBlockAlignment = 64;
  static constexpr std::size_t kLineAlignedBytes = std::size_t{64} << 10;
  static_assert(alignof(Entry) <= kBlockAlignment);
  static constexpr bool line_aligned(std::size_t bytes) {
    return bytes >= kLineAlignedBytes || __STDCPP_DEFAULT_NEW_ALIGNMENT__ < 16 ||
           alignof(Entry) > __STDCPP_DEFAULT_NEW_ALIGNMENT__;
  }
  // Where a search ending in a full group found no empty slot.
  static constexpr std::size_t kNoSlot = std::numeric_limits<std::size_t>::max();
  // From this many groups up a table is taken to be too large for the inner caches, and its
  // searches fetch entries early (in try_emplace and search).
  static constexpr std::size_t kPrefetchGroups = 256;

  // Where a search ended: the slot of the key, or else, for an insertion, an empty slot of the
  // last group read (kNoSlot if it has none); and how many groups it read.
  struct Search {
    std::size_t slot;
    std::uint32_t groups;
    bool found;
  };
  // Returned in two registers on a 64-bit target, where the out-of-line probe hands it back.
  static_assert(sizeof(void*) != 8 || sizeof(Search) == 16);
  // What a probe looks for beyond the key: for a lookup nothing more, for an insertion the free
  // slot where the key would go.
  enum class ProbeFor { kLookup, kInsertion };
  // A free slot for an insertion, and how many groups were read to find it.
  struct FreeSlot {
    std::size_t slot;
    std::size_t groups;
  };

  // The hash of `text` under the fast hash, or the keyed one when `keyed`.
  // always_inline: both compilers call it otherwise; bench/outside's hit at 1M 1.14 -> 1.02 (g++).
  [[gnu::always_inline]] static std::size_t hash_under(bool keyed, std::string_view text) noexcept {
    if (keyed) [[unlikely]] {
      return Hash{}.keyed(text);
    }
    return Hash{}.fast(text);
  }

  // The hash of `text` under this table's hash, for a HashedKey made under the other one: the rare
  // case, kept out of the inlined search so that the card operations hold one copy of the hash.
  // noinline: inlined, g++ 12 called the id's std::string copy instead; BM_InsertNew/10 1.07 ->
  // 0.99.
  [[gnu::noinline]] std::size_t hash_again(std::string_view text) const noexcept {
    return hash_under(keyed_, text);
  }
  std::size_t group_mask() const { return group_mask_; }
  // The control bytes of a table without storage. Writable in type only: a table writes control
  // bytes only in a block of its own, and one without storage grows before it inserts.
  static std::uint8_t* no_groups() noexcept {
    return const_cast<std::uint8_t*>(table_internal::no_groups);
  }
  // Entries allowed before the table must grow: 7/8 of the slots, or in the first block all but
  // one, as many as its group can hold while one slot stays empty (so that every search still
  // ends). 0 without storage.
  std::size_t growth_limit() const { return growth_limit_of(groups_); }
  static constexpr std::size_t growth_limit_of(std::size_t groups) {
    const std::size_t slot_count = groups * table_internal::kGroupSlots;
    return groups == table_internal::kFirstBlockGroups ? slot_count - 1 : slot_count * 7 / 8;
  }
  // The groups of the block the next growth makes.
  std::size_t grown_groups() const { return grown_groups_of(groups_); }
  static constexpr std::size_t grown_groups_of(std::size_t groups) {
    if (groups == 0) return table_internal::kFirstBlockGroups;
    if (groups == table_internal::kFirstBlockGroups) return table_internal::kSecondBlockGroups;
    return groups * 2;
  }
  const std::uint8_t* control_end() const {
    return control_ + groups_ * table_internal::kGroupBytes;
  }
  // The control byte of `slot`.
  std::uint8_t& control_of(std::size_t slot) const {
    return control_[slot + slot / table_internal::kGroupSlots];
  }
  static std::size_t entry_bytes(std::size_t groups);
  static std::size_t block_bytes(std::size_t groups);

  // The search of find and try_emplace, inlined into both: the home group's step, which settles
  // the common cases (the key in the group's first matching slot, or no match and no overflow),
  // and for the rest the out-of-line probe, which goes on from there. A lookup gets the entry or
  // null, cheaper to hand back than a Search (which g++ 12 packs and tests field by field); an
  // insertion gets a Search, whose miss gives the free slot the key would take.
  // always_inline: see find.
  template <ProbeFor kFor>
  [[gnu::always_inline]] inline std::conditional_t<kFor == ProbeFor::kLookup, const Entry*, Search>
  search(std::string_view key, std::size_t hash) const noexcept {
    const std::size_t home = table_internal::ProbeSequence(hash, group_mask()).group();
    const std::size_t first = home * table_internal::kGroupSlots;
    const table_internal::Group group(control_ + home * table_internal::kGroupBytes);
    auto match = group.match_word(table_internal::kControlWords[hash & 0xff]);
    if (match) {
      // In a large table, the key of the group's first entry is fetched before the slot is known:
      // this branch is predicted, so the processor issues the fetch, and its page walk, before the
      // control bytes arrive, and a hit then waits for about one memory access instead of two in a
      // row. A miss, whose home group rarely has a match, fetches nothing more.
      if (groups_ >= kPrefetchGroups) table_internal::prefetch(&entries_[first].key_);
      const std::size_t slot = first + match.first();
      if (table_internal::same_bytes(entries_[slot].key(), key)) [[likely]] {
        if constexpr (kFor == ProbeFor::kLookup) {
          return entries_ + slot;
        } else {
          return {slot, 1, true};
        }
      }
      match.drop_first();
    } else if (!group.overflowed(table_internal::overflow_bit(hash))) [[likely]] {
      if constexpr (kFor == ProbeFor::kLookup) {
        return nullptr;
      } else {
        const auto empty = group.match_empty();
        return {empty ? first + empty.first() : kNoSlot, 1, false};
      }
    }
    const Search result = probe<kFor>(key, hash, match);
    if constexpr (kFor == ProbeFor::kLookup) {
      return result.found ? entries_ + result.slot : nullptr;
    } else {
      return result;
    }
  }
  // The search from the home group's `unread` matches on: the slots of the home group whose
  // control byte matches and whose keys search has not yet compared, then the groups after it.
  // Out of line, so that the inlined step keeps few values in registers.
  // noinline: inlined, g++ 12 spilled the control bytes' address on every search (BM_LookupMiss,
  // docs/benchmark_notes.md, "The home group inline").
  template <ProbeFor kFor>
  [[gnu::noinline]] Search probe(std::string_view key, std::size_t hash,
                                 table_internal::SlotMask unread) const noexcept;
  // The first empty slot on the probe sequence of `hash`. Marks every full group it passes as
  // overflowed for `hash`.
  // REQUIRES: some slot is empty.
  FreeSlot claim_free_slot(std::size_t hash) noexcept {
    TEXT_TABLE_ASSERT(size_ < capacity());
    return claim_free_slot(control_, group_mask(), hash);
  }
  // The same in the groups at `control`, `group_mask` + 1 of them, for a caller that keeps a
  // table's fields in registers.
  static FreeSlot claim_free_slot(std::uint8_t* control, std::size_t group_mask,
                                  std::size_t hash) noexcept;
  // Builds an entry in the empty `slot` and gives it the control byte of `hash`.
  template <typename... Args>
  Entry* insert_at(std::size_t slot, std::size_t hash, Args&&... args);
  // The rest of an insertion whose search ended in a full group, so that the free slot is further
  // on, or read more groups than the fast hash allows.
  template <typename... Args>
  Entry& insert_after_long_search(std::size_t hash, Search result, std::string&& key,
                                  Args&&... args);
  template <typename... Args>
  Entry& grow_and_insert(std::size_t hash, std::string&& key, Args&&... args);
  // Moves every entry into `target`, an empty table with room for them all, hashed under
  // `target`'s hash, and leaves this table empty; `tracked` follows its entry. Returns the most
  // groups any of the insertions read.
  std::size_t move_entries_into(TextMap& target, Entry*& tracked) noexcept;
  // Rehashes every entry under the keyed hash into a new block of the same capacity, and returns
  // where `tracked` went.
  Entry* move_to_keyed_hash(Entry* tracked);
  void allocate_block(std::size_t groups);
  void destroy() noexcept;
  void swap(TextMap& other) noexcept;

  Entry* entries_ = nullptr;  // capacity() slots, full where the control byte says so
  // 16 bytes per group, in the same block after entries_; table_internal::no_groups when the
  // table has no storage, so that a search needs no test for that.
  std::uint8_t* control_ = no_groups();
  std::size_t groups_ = 0;      // 0, or a power of two
  std::size_t group_mask_ = 0;  // groups_ - 1, or 0 without storage
  std::size_t size_ = 0;
  bool keyed_ = false;  // which of Hash's two hashes places the entries
};

template <typename Value, TextHasher Hash>
template <bool kConst>
class TextMap<Value, Hash>::Iterator {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = Entry;
  using difference_type = std::ptrdiff_t;
  using pointer = std::conditional_t<kConst, const Entry*, Entry*>;
  using reference = std::conditional_t<kConst, const Entry&, Entry&>;

  Iterator() = default;
  // A mutable iterator converts to a const one.
  operator Iterator<true>() const requires(!kConst) { return {control_, end_, entry_}; }

  // REQUIRES: the iterator is not at the end.
  reference operator*() const {
    TEXT_TABLE_ASSERT(control_ != end_ && *control_ != table_internal::kEmpty);
    return *entry_;
  }
  // REQUIRES: the iterator is not at the end.
  pointer operator->() const { return &**this; }

  // REQUIRES: the iterator is not at the end.
  Iterator& operator++() {
    TEXT_TABLE_ASSERT(control_ != end_);
    step();
    skip_empty_slots();
    return *this;
  }
  // Not const: std::forward_iterator wants `it++` to be exactly an Iterator.
  Iterator operator++(int) {  // NOLINT(cert-dcl21-cpp)
    Iterator before = *this;
    ++*this;
    return before;
  }

  friend bool operator==(const Iterator& left, const Iterator& right) {
    return left.control_ == right.control_;
  }

 private:
  friend class TextMap;
  friend class Iterator<!kConst>;

  Iterator(const std::uint8_t* control, const std::uint8_t* end, pointer entry)
      : control_(control), end_(end), entry_(entry) {
    skip_empty_slots();
  }

  // To the next slot, over the overflow byte that ends a group.
  void step() {
    ++control_;
    ++entry_;
    if (reinterpret_cast<std::uintptr_t>(control_) % table_internal::kGroupBytes ==
        table_internal::kGroupSlots) {
      ++control_;
    }
  }
  void skip_empty_slots() {
    while (control_ != end_ && *control_ == table_internal::kEmpty) step();
  }

  const std::uint8_t* control_ = nullptr;
  const std::uint8_t* end_ = nullptr;
  pointer entry_ = nullptr;
};

// A TextMap's member functions, below the interface.

template <typename Value, TextHasher Hash>
TextMap<Value, Hash>::TextMap(const TextMap& other) : TextMap() {
  if (other.size_ == 0) return;
  keyed_ = other.keyed_;
  allocate_block(other.groups_);
  // The same hash puts every key in the same slot, so each entry is copied where it stands, and
  // the overflow bytes come along. The control byte is set only once its entry exists, so if a
  // copy throws the destructor releases exactly the entries copied so far.
  for (std::size_t group = 0; group < groups_; ++group) {
    const std::size_t overflow = group * table_internal::kGroupBytes + table_internal::kGroupSlots;
    control_[overflow] = other.control_[overflow];
  }
  for (std::size_t slot = 0; slot < capacity(); ++slot) {
    if (other.control_of(slot) == table_internal::kEmpty) continue;
    ::new (static_cast<void*>(entries_ + slot)) Entry(other.entries_[slot]);
    control_of(slot) = other.control_of(slot);
    ++size_;
  }
}

template <typename Value, TextHasher Hash>
TextMap<Value, Hash>& TextMap<Value, Hash>::operator=(const TextMap& other) {
  if (this != &other) {
    TextMap copy(other);
    swap(copy);
  }
  return *this;
}

template <typename Value, TextHasher Hash>
TextMap<Value, Hash>::TextMap(TextMap&& other) noexcept
    : entries_(std::exchange(other.entries_, nullptr)),
      control_(std::exchange(other.control_, no_groups())),
      groups_(std::exchange(other.groups_, 0)),
      group_mask_(std::exchange(other.group_mask_, 0)),
      size_(std::exchange(other.size_, 0)),
      keyed_(std::exchange(other.keyed_, false)) {}

template <typename Value, TextHasher Hash>
TextMap<Value, Hash>& TextMap<Value, Hash>::operator=(TextMap&& other) noexcept {
  if (this != &other) {
    TextMap taken(std::move(other));
    swap(taken);
  }
  return *this;
}

template <typename Value, TextHasher Hash>
TextMap<Value, Hash>::~TextMap() {
  destroy();
}

template <typename Value, TextHasher Hash>
auto TextMap<Value, Hash>::find(std::string_view key) noexcept -> Entry* {
  return const_cast<Entry*>(std::as_const(*this).find(key));
}

template <typename Value, TextHasher Hash>
auto TextMap<Value, Hash>::find(std::string_view key) const noexcept -> const Entry* {
  return search<ProbeFor::kLookup>(key, hash_under(keyed_, key));
}

template <typename Value, TextHasher Hash>
template <typename... Args>
auto TextMap<Value, Hash>::try_emplace(HashedKey key, Args&&... args) -> std::pair<Entry&, bool> {
  const std::size_t hash = key.keyed_ == keyed_ ? key.hash_ : hash_again(key.text_);
  // In a large table, the first entry of the key's home group is fetched before the control bytes
  // arrive: whether the key is found or inserted, its entry most often lies in that group, near
  // its start, on the same page, so the fetch starts the page walk and the cache miss early, and
  // it brings in the start of that entry's value, which a caller most often writes next.
  if (groups_ >= kPrefetchGroups) {
    table_internal::prefetch(entries_ + table_internal::ProbeSequence(hash, group_mask()).group() *
                                            table_internal::kGroupSlots);
  }
  const Search result = search<ProbeFor::kInsertion>(key.text_, hash);
  if (result.found) return {entries_[result.slot], false};
  // Without storage the growth limit is 0.
  if (size_ < growth_limit()) {
    // Every group before the one the search ended in is overflowed, so full: the first free slot
    // on the key's probe sequence is in that last group if it has one, and further on if not.
    if (result.slot != kNoSlot && result.groups <= table_internal::kFastHashGroupLimit) [[likely]] {
      return {*insert_at(result.slot, hash, std::move(key.text_), std::forward<Args>(args)...),
              true};
    }
    return {
        insert_after_long_search(hash, result, std::move(key.text_), std::forward<Args>(args)...),
        true};
  }
  return {grow_and_insert(hash, std::move(key.text_), std::forward<Args>(args)...), true};
}

template <typename Value, TextHasher Hash>
void TextMap<Value, Hash>::reserve(std::size_t count) {
  if (count <= growth_limit()) return;
  std::size_t groups = groups_;
  while (growth_limit_of(groups) < count) {
    // Past this, the block's size would not fit a size_t; entry_bytes refuses it too.
    if (groups > std::numeric_limits<std::size_t>::max() / 4 / sizeof(Entry)) {
      throw std::bad_alloc();
    }
    groups = grown_groups_of(groups);
  }
  TextMap grown;
  grown.keyed_ = keyed_;
  grown.allocate_block(groups);
  Entry* none = nullptr;
  const std::size_t most_groups = move_entries_into(grown, none);
  swap(grown);
  if (!keyed_ && most_groups > table_internal::kFastHashGroupLimit) [[unlikely]] {
    move_to_keyed_hash(none);
  }
}

template <typename Value, TextHasher Hash>
std::size_t TextMap<Value, Hash>::entry_bytes(std::size_t groups) {
  // Rounded up so that the control bytes after the entries start on a 16-byte boundary.
  constexpr std::size_t kGroupEntryBytes = sizeof(Entry) * table_internal::kGroupSlots;
  if (groups > std::numeric_limits<std::size_t>::max() / 2 / kGroupEntryBytes) {
    throw std::bad_alloc();
  }
  return (groups * kGroupEntryBytes + table_internal::kGroupBytes - 1) /
         table_internal::kGroupBytes * table_internal::kGroupBytes;
}

template <typename Value, TextHasher Hash>
std::size_t TextMap<Value, Hash>::block_bytes(std::size_t groups) {
  return entry_bytes(groups) + groups * table_internal::kGroupBytes;
}

template <typename Value, TextHasher Hash>
template <typename TextMap<Value, Hash>::ProbeFor kFor>
auto TextMap<Value, Hash>::probe(std::string_view key, std::size_t hash,
                                 table_internal::SlotMask unread) const noexcept -> Search {
  const std::uint32_t word = table_internal::kControlWords[hash & 0xff];
  const std::uint8_t overflow = table_internal::overflow_bit(hash);
  table_internal::ProbeSequence probe(hash, group_mask());
  table_internal::Group group(control_ + probe.group() * table_internal::kGroupBytes);
  auto match = unread;
  while (true) {
    const std::size_t first = probe.group() * table_internal::kGroupSlots;
    for (; match; match.drop_first()) {
      const std::size_t slot = first + match.first();
      if (table_internal::same_bytes(entries_[slot].key(), key)) {
        return {slot, static_cast<std::uint32_t>(probe.groups()), true};
      }
    }
    if (!group.overflowed(overflow)) {
      if constexpr (kFor == ProbeFor::kInsertion) {
        const auto empty = group.match_empty();
        return {empty ? first + empty.first() : kNoSlot, static_cast<std::uint32_t>(probe.groups()),
                false};
      } else {
        return {0, static_cast<std::uint32_t>(probe.groups()), false};
      }
    }
    // Overflowed, so full.
    TEXT_TABLE_ASSERT(!group.match_empty());
    probe.next();
    group = table_internal::Group(control_ + probe.group() * table_internal::kGroupBytes);
    match = group.match_word(word);
  }
}

template <typename Value, TextHasher Hash>
auto TextMap<Value, Hash>::claim_free_slot(std::uint8_t* control, std::size_t group_mask,
                                           std::size_t hash) noexcept -> FreeSlot {
  const std::uint8_t overflow = table_internal::overflow_bit(hash);
  table_internal::ProbeSequence probe(hash, group_mask);
  while (true) {
    std::uint8_t* const bytes = control + probe.group() * table_internal::kGroupBytes;
    if (const auto empty = table_internal::Group(bytes).match_empty()) {
      return {probe.group() * table_internal::kGroupSlots + empty.first(), probe.groups()};
    }
    bytes[table_internal::kGroupSlots] |= overflow;
    probe.next();
  }
}

template <typename Value, TextHasher Hash>
template <typename... Args>
auto TextMap<Value, Hash>::insert_at(std::size_t slot, std::size_t hash, Args&&... args) -> Entry* {
  TEXT_TABLE_ASSERT(slot < capacity() && control_of(slot) == table_internal::kEmpty);
  TEXT_TABLE_ASSERT(size_ < growth_limit());
  auto* entry = ::new (static_cast<void*>(entries_ + slot)) Entry(std::forward<Args>(args)...);
  control_of(slot) = table_internal::control_byte(hash);
  ++size_;
  return entry;
}

template <typename Value, TextHasher Hash>
template <typename... Args>
auto TextMap<Value, Hash>::insert_after_long_search(std::size_t hash, Search result,
                                                    std::string&& key, Args&&... args) -> Entry& {
  FreeSlot free{result.slot, result.groups};
  if (free.slot == kNoSlot) free = claim_free_slot(hash);
  Entry* entry = insert_at(free.slot, hash, std::move(key), std::forward<Args>(args)...);
  if (!keyed_ && free.groups > table_internal::kFastHashGroupLimit) [[unlikely]] {
    entry = move_to_keyed_hash(entry);
  }
  return *entry;
}

template <typename Value, TextHasher Hash>
template <typename... Args>
auto TextMap<Value, Hash>::grow_and_insert(std::size_t hash, std::string&& key, Args&&... args)
    -> Entry& {
  // A table without storage has no entry to move: it takes its first block itself, and the key
  // the block's first slot, its one group being all empty. Building a second table and swapping
  // the two, as below, cost a 10-card table a tenth of its time (BM_InsertNew/10 1.05 -> 0.99,
  // clang). If building the entry throws, the block goes again and the table is as it was.
  if (groups_ == 0) {
    allocate_block(table_internal::kFirstBlockGroups);
    Entry* entry = nullptr;
    try {
      entry =
          ::new (static_cast<void*>(entries_)) Entry(std::move(key), std::forward<Args>(args)...);
    } catch (...) {
      destroy();
      throw;
    }
    control_[0] = table_internal::control_byte(hash);
    size_ = 1;
    return *entry;
  }
  TextMap grown;
  grown.keyed_ = keyed_;
  grown.allocate_block(grown_groups());

  // The new entry first, while `args` may still refer to an entry of the old block. If building it
  // throws, `grown` releases its block and this table is unchanged.
  const FreeSlot free = grown.claim_free_slot(hash);
  Entry* entry = grown.insert_at(free.slot, hash, std::move(key), std::forward<Args>(args)...);

  // Then every old entry, rehashed into the new block. Neither hashing nor moving can fail.
  const std::size_t most_groups = std::max(free.groups, move_entries_into(grown, entry));
  swap(grown);
  if (!keyed_ && most_groups > table_internal::kFastHashGroupLimit) [[unlikely]] {
    entry = move_to_keyed_hash(entry);
  }
  return *entry;
}

template <typename Value, TextHasher Hash>
std::size_t TextMap<Value, Hash>::move_entries_into(TextMap& target, Entry*& tracked) noexcept {
  TEXT_TABLE_ASSERT(target.size_ + size_ <= target.growth_limit());
  // Both tables' fields are read once, into locals, and the sizes are settled once at the end:
  // the control bytes written for every entry may alias any field (a byte may alias anything),
  // which would have every field read again, and every size stored, for each entry moved.
  Entry* const from_entries = entries_;
  const std::uint8_t* const from_control = control_;
  const std::size_t from_groups = groups_;
  Entry* const to_entries = target.entries_;
  std::uint8_t* const to_control = target.control_;
  const std::size_t to_mask = target.group_mask_;
  const bool to_keyed = target.keyed_;
  std::size_t most_groups = 0;
  for (std::size_t group = 0; group < from_groups; ++group) {
    const table_internal::Group bytes(from_control + group * table_internal::kGroupBytes);
    for (auto full = bytes.match_full(); full; full.drop_first()) {
      Entry* const moving = from_entries + group * table_internal::kGroupSlots + full.first();
      const std::size_t moving_hash = hash_under(to_keyed, moving->key());
      const FreeSlot to = claim_free_slot(to_control, to_mask, moving_hash);
      most_groups = std::max(most_groups, to.groups);
      auto* const moved =
          ::new (static_cast<void*>(to_entries + to.slot)) Entry(std::move(*moving));
      to_control[to.slot + to.slot / table_internal::kGroupSlots] =
          table_internal::control_byte(moving_hash);
      if (tracked == moving) tracked = moved;
      std::destroy_at(moving);
    }
  }
  // Every entry here is destroyed: no slot may read as full. A table without storage has none to
  // clear, and its control bytes are no_groups, read-only: even a memset of no bytes there may
  // cost glibc's masked vector store a fault assist of hundreds of cycles (InsertNew/10 went from
  // 18 to 34 ns a card when no_groups became constexpr, until this test).
  if (from_groups != 0) {
    std::memset(control_, table_internal::kEmpty, from_groups * table_internal::kGroupBytes);
  }
  target.size_ += size_;
  size_ = 0;
  return most_groups;
}

template <typename Value, TextHasher Hash>
auto TextMap<Value, Hash>::move_to_keyed_hash(Entry* tracked) -> Entry* {
  TEXT_TABLE_ASSERT(!keyed_);
  TextMap keyed;
  keyed.keyed_ = true;
  try {
    keyed.allocate_block(groups_);
  } catch (const std::bad_alloc&) {
    // The insertion has happened and the table is sound on the fast hash; the next long insertion
    // tries again.
    return tracked;
  }
  move_entries_into(keyed, tracked);
  swap(keyed);
  return tracked;
}

template <typename Value, TextHasher Hash>
void TextMap<Value, Hash>::allocate_block(std::size_t groups) {
  TEXT_TABLE_ASSERT(entries_ == nullptr);
  TEXT_TABLE_ASSERT(std::has_single_bit(groups));
  const std::size_t bytes = block_bytes(groups);
  void* block = line_aligned(bytes) ? ::operator new (bytes, std::align_val_t{kBlockAlignment})
                                    : ::operator new(bytes);
  entries_ = static_cast<Entry*>(block);
  control_ = static_cast<std::uint8_t*>(block) + entry_bytes(groups);
  std::memset(control_, table_internal::kEmpty, groups * table_internal::kGroupBytes);
  groups_ = groups;
  group_mask_ = groups - 1;
}

template <typename Value, TextHasher Hash>
void TextMap<Value, Hash>::destroy() noexcept {
  if (groups_ == 0) return;
  if constexpr (!std::is_trivially_destructible_v<Entry>) {
    for (std::size_t group = 0; group < groups_; ++group) {
      Entry* const first = entries_ + group * table_internal::kGroupSlots;
      const table_internal::Group bytes(control_ + group * table_internal::kGroupBytes);
      for (auto full = bytes.match_full(); full; full.drop_first()) {
        std::destroy_at(first + full.first());
      }
    }
  }
  if (line_aligned(block_bytes(groups_))) {
    ::operator delete (static_cast<void*>(entries_), std::align_val_t{kBlockAlignment});
  } else {
    ::operator delete(static_cast<void*>(entries_));
  }
  entries_ = nullptr;
  control_ = no_groups();
  groups_ = 0;
  group_mask_ = 0;
  size_ = 0;
}

template <typename Value, TextHasher Hash>
void TextMap<Value, Hash>::swap(TextMap& other) noexcept {
  std::swap(entries_, other.entries_);
  std::swap(control_, other.control_);
  std::swap(groups_, other.groups_);
  std::swap(group_mask_, other.group_mask_);
  std::swap(size_, other.size_);
  std::swap(keyed_, other.keyed_);
}

}  // namespace text_table

#endif  // TEXT_TABLE_TEXT_MAP_H_
