// CheckedCell<T>: a value that can be read and changed through const access, with every access
// checked while it runs. At any moment a cell allows either any number of open readers or one open
// writer; opening an access that conflicts with an open one throws ConflictingAccess, so a misuse
// shows up as a clear failure rather than as aliasing or a torn value.
//
// A cell is meant for state confined to one thread, such as a test double that must record calls
// made through a const interface. It takes no lock and uses no atomic: a cell must not be shared
// between threads.
#ifndef SCENARIOS_CHECKED_CELL_H_
#define SCENARIOS_CHECKED_CELL_H_

#include <stdexcept>
#include <utility>

namespace scenarios {

// Thrown when an access to a CheckedCell conflicts with one that is still open.
class ConflictingAccess : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

template <typename T>
class CheckedCell {
 public:
  // Shared, read-only access to the value, open until destroyed.
  class Reader {
   public:
    explicit Reader(const CheckedCell& cell) : cell_(cell) {
      if (cell_.open_ == kWriting) {
        throw ConflictingAccess("conflicting access: cannot read a value that is open for writing");
      }
      ++cell_.open_;
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    ~Reader() { --cell_.open_; }

    const T& operator*() const { return cell_.value_; }
    const T* operator->() const { return &cell_.value_; }

   private:
    const CheckedCell& cell_;
  };

  // Exclusive, read-write access to the value, open until destroyed.
  class Writer {
   public:
    explicit Writer(const CheckedCell& cell) : cell_(cell) {
      if (cell_.open_ == kWriting) {
        throw ConflictingAccess(
            "conflicting access: cannot write a value that is open for writing");
      }
      if (cell_.open_ > 0) {
        throw ConflictingAccess(
            "conflicting access: cannot write a value that is open for reading");
      }
      cell_.open_ = kWriting;
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    ~Writer() { cell_.open_ = 0; }

    T& operator*() const { return cell_.value_; }
    T* operator->() const { return &cell_.value_; }

   private:
    const CheckedCell& cell_;
  };

  CheckedCell() = default;
  explicit CheckedCell(T value) : value_(std::move(value)) {}
  CheckedCell(const CheckedCell&) = delete;
  CheckedCell& operator=(const CheckedCell&) = delete;

  // Opens shared access. Throws ConflictingAccess while a writer is open.
  Reader read() const { return Reader(*this); }

  // Opens exclusive access. Throws ConflictingAccess while any reader or writer is open.
  Writer write() const { return Writer(*this); }

  // Replaces the whole value through a short exclusive access.
  void set(T value) const { *write() = std::move(value); }

 private:
  static constexpr int kWriting = -1;

  mutable T value_{};
  mutable int open_ = 0;  // the number of open readers, or kWriting
};

}  // namespace scenarios

#endif  // SCENARIOS_CHECKED_CELL_H_
