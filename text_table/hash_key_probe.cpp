// Prints the hash of one fixed text under this process's keys: with `fast`, its fast hash; with
// `keyed`, its keyed one. Two runs print the same line only if that hash's key is not drawn afresh
// in each process, which a test checks by running this twice for each hash.
#include <iostream>
#include <string_view>

#include "text_table/text_hash.h"

int main(int argc, char** argv) {
  const std::string_view which = argc == 2 ? argv[1] : "";
  if (which == "fast") {
    std::cout << text_table::TextHash::fast("r-1") << '\n';
  } else if (which == "keyed") {
    std::cout << text_table::TextHash::keyed("r-1") << '\n';
  } else {
    std::cerr << "usage: hash_key_probe fast|keyed\n";
    return 2;
  }
  return std::cout ? 0 : 1;
}
