// Prints the hash of one fixed text under this process's key. Two runs print the same line only if
// the key is not drawn afresh in each process, which a test checks by running this twice.
#include <iostream>

#include "text_table/text_hash.h"

int main() {
  std::cout << text_table::TextHash{}("r-1") << '\n';
  return std::cout ? 0 : 1;
}
