// Writes a hostile progressive JPEG for the show's tests: many_scans FILE WIDTH HEIGHT SCANS.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/support/JpegEncode.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: many_scans FILE WIDTH HEIGHT SCANS\n");
    return 2;
  }
  const std::string jpeg = brelinde::test_support::ManyScansJpeg(
      std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]));
  std::ofstream(argv[1], std::ios::binary) << jpeg;
  return 0;
}
