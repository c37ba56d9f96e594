// Prints the first entries for seed 42, one a line.
#include <iostream>
#include <quorvex/generator.hpp>

int main() {
  quorvex::ReferenceGenerator generator(42.0f);
  for (int i = 0; i < 3; ++i) std::cout << generator.next_entry() << '\n';
}
