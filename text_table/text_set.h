// TextSet: a hash set of owned texts, a TextMap (text_map.h) whose entries carry no value. It has
// TextMap's properties: byte-exact texts, no storage until the first text arrives, lookups that
// copy and allocate nothing, iteration in an order no code may rely on, and const members safe on
// several threads at once.
#ifndef TEXT_TABLE_TEXT_SET_H_
#define TEXT_TABLE_TEXT_SET_H_

#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>

#include "text_table/text_map.h"

namespace text_table {

// A hash set of owned texts, with the properties listed at the top of this file.
class TextSet {
 public:
  class const_iterator;

  // Adds `text` unless it is already present; true when it was added.
  bool insert(std::string text) { return texts_.try_emplace(std::move(text)).second; }
  bool contains(std::string_view text) const noexcept { return texts_.find(text) != nullptr; }

  std::size_t size() const noexcept { return texts_.size(); }
  bool empty() const noexcept { return texts_.empty(); }
  std::size_t capacity() const noexcept { return texts_.capacity(); }

  const_iterator begin() const noexcept;
  const_iterator end() const noexcept;

  friend bool operator==(const TextSet&, const TextSet&) = default;

 private:
  friend struct table_internal::DebugAccess;

  struct Nothing {
    friend bool operator==(Nothing, Nothing) = default;
  };
  using Texts = TextMap<Nothing>;

  Texts texts_;
};

// Visits the texts of a TextSet; a text cannot be changed through it.
class TextSet::const_iterator {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = std::string;
  using difference_type = std::ptrdiff_t;
  using pointer = const std::string*;
  using reference = const std::string&;

  const_iterator() = default;

  reference operator*() const { return at_->key(); }
  pointer operator->() const { return &at_->key(); }
  const_iterator& operator++() {
    ++at_;
    return *this;
  }
  const_iterator operator++(int) {  // NOLINT(cert-dcl21-cpp): as for TextMap's iterators
    const_iterator before = *this;
    ++at_;
    return before;
  }
  friend bool operator==(const const_iterator&, const const_iterator&) = default;

 private:
  friend class TextSet;
  explicit const_iterator(Texts::const_iterator at) : at_(at) {}

  Texts::const_iterator at_;
};

inline TextSet::const_iterator TextSet::begin() const noexcept {
  return const_iterator(texts_.begin());
}
inline TextSet::const_iterator TextSet::end() const noexcept {
  return const_iterator(texts_.end());
}

}  // namespace text_table

#endif  // TEXT_TABLE_TEXT_SET_H_
