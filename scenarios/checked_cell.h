// CheckedCell<T>: a named value that can be read and changed through const access, with every
// access checked while it runs. At any moment a cell allows either any number of open readers or
// one open writer; opening an access that conflicts with an open one throws ConflictingAccess,
// whose message names the cell and gives the place of both accesses, so a misuse shows up as a
// clear failure rather than as aliasing or a torn value.
//
// An access is open for as long as its Reader or Writer lives. Both are meant to be used inside one
// full-expression (`*cell.read()`) or held by a named local; clang flags a reference that outlives
// its access (`const auto& v = *cell.read();`) at build time with -Wdangling.
//
// A cell is meant for state confined to one thread, such as a test double that must record calls
// made through a const interface. It takes no lock and uses no atomic: a cell must not be shared
// between threads.
#ifndef SCENARIOS_CHECKED_CELL_H_
#define SCENARIOS_CHECKED_CELL_H_

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <version>

#if defined(__cpp_lib_source_location)
#include <source_location>
#endif

// Marks a function's result as valid only while the object it is called on lives, so that clang
// warns when the result outlives a temporary. Other compilers ignore it.
#if defined(__has_cpp_attribute)
#if __has_cpp_attribute(clang::lifetimebound)
#define SCENARIOS_LIFETIME_BOUND [[clang::lifetimebound]]
#endif
#endif
#ifndef SCENARIOS_LIFETIME_BOUND
#define SCENARIOS_LIFETIME_BOUND
#endif

namespace scenarios {

// A place in the source: std::source_location where the standard library has it, otherwise (clang
// 14 with libstdc++ 12) the same interface over the compiler builtins that std::source_location is
// made of. As a default argument, current() is the place of the caller.
#if defined(__cpp_lib_source_location)
using SourceLocation = std::source_location;
#else
class SourceLocation {
 public:
  static constexpr SourceLocation current(const char* file = __builtin_FILE(),
                                          int line = __builtin_LINE()) noexcept {
    SourceLocation location;
    location.file_ = file;
    location.line_ = static_cast<std::uint_least32_t>(line);
    return location;
  }
  constexpr const char* file_name() const noexcept { return file_; }
  constexpr std::uint_least32_t line() const noexcept { return line_; }

 private:
  const char* file_ = "";
  std::uint_least32_t line_ = 0;
};
#endif

// Thrown when an access to a CheckedCell conflicts with one that is still open. The message names
// the cell and gives both places; where() is the place of the refused access.
class ConflictingAccess : public std::logic_error {
 public:
  ConflictingAccess(const std::string& message, SourceLocation refused)
      : std::logic_error(message), where_(refused) {}

  const SourceLocation& where() const noexcept { return where_; }

 private:
  SourceLocation where_;
};

template <typename T>
class CheckedCell {
 public:
  // Shared, read-only access to the value, open until destroyed.
  class Reader {
   public:
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    ~Reader() { --cell_.open_; }

    const T& operator*() const SCENARIOS_LIFETIME_BOUND { return cell_.value_; }
    const T* operator->() const SCENARIOS_LIFETIME_BOUND { return &cell_.value_; }

   private:
    friend class CheckedCell;
    Reader(const CheckedCell& cell, SourceLocation where) : cell_(cell) {
      cell_.open_reader(where);
    }

    const CheckedCell& cell_;
  };

  // Exclusive, read-write access to the value, open until destroyed.
  class Writer {
   public:
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    ~Writer() { cell_.open_ = 0; }

    T& operator*() const SCENARIOS_LIFETIME_BOUND { return cell_.value_; }
    T* operator->() const SCENARIOS_LIFETIME_BOUND { return &cell_.value_; }

   private:
    friend class CheckedCell;
    Writer(const CheckedCell& cell, SourceLocation where) : cell_(cell) {
      cell_.open_writer(where);
    }

    const CheckedCell& cell_;
  };

  // `name` says which value this is in a conflict's message; it must outlive the cell (a literal).
  explicit CheckedCell(std::string_view name) : name_(name) {}
  CheckedCell(std::string_view name, T value) : name_(name), value_(std::move(value)) {}
  CheckedCell(const CheckedCell&) = delete;
  CheckedCell& operator=(const CheckedCell&) = delete;
  ~CheckedCell() = default;

  // Opens shared access at `where`. Throws ConflictingAccess while a writer is open.
  [[nodiscard]] Reader read(SourceLocation where = SourceLocation::current()) const
      SCENARIOS_LIFETIME_BOUND {
    return Reader(*this, where);
  }

  // Opens exclusive access at `where`. Throws ConflictingAccess while any reader or writer is open.
  [[nodiscard]] Writer write(SourceLocation where = SourceLocation::current()) const
      SCENARIOS_LIFETIME_BOUND {
    return Writer(*this, where);
  }

  // Replaces the whole value through a short exclusive access opened at `where`.
  void set(T value, SourceLocation where = SourceLocation::current()) const {
    *write(where) = std::move(value);
  }

 private:
  static constexpr int kWriting = -1;

  void open_reader(SourceLocation where) const {
    if (open_ == kWriting) throw conflict("read", where, "writing");
    if (open_ == 0) open_at_ = where;
    ++open_;
  }

  void open_writer(SourceLocation where) const {
    if (open_ != 0) throw conflict("write", where, open_ == kWriting ? "writing" : "reading");
    open_ = kWriting;
    open_at_ = where;
  }

  ConflictingAccess conflict(std::string_view refused, SourceLocation where,
                             std::string_view open_for) const {
    std::string message = "conflicting access to ";
    message.append(name_).append(": cannot ").append(refused).append(" at ");
    append_place(message, where);
    message.append(", it is open for ").append(open_for).append(" since ");
    append_place(message, open_at_);
    return {message, where};
  }

  static void append_place(std::string& message, SourceLocation place) {
    message.append(place.file_name()).append(":").append(std::to_string(place.line()));
  }

  std::string_view name_;
  mutable T value_{};
  mutable int open_ = 0;  // the number of open readers, or kWriting
  // Where the open access was opened: the writer, or the first of the readers open since the cell
  // was last closed. Readers held by nested scopes close in reverse order, so that first reader is
  // the last to close.
  mutable SourceLocation open_at_{};
};

}  // namespace scenarios

#endif  // SCENARIOS_CHECKED_CELL_H_
