// The fixed cost of starting a C++ program that uses the C++ library: the C run-time's
// loading plus libstdc++'s (and libm's and libgcc_s's) when it is linked dynamically.
#include <string>

int main(int argc, char** argv) {
  const std::string name(argc > 0 ? argv[0] : "");
  return name.size() > 4096 ? 1 : 0;
}
