// Writes 24-bit RGB pictures as PNG files (for screenshots taken by tests).
#pragma once

#include <string>
#include <vector>

namespace vexa::test {

// `rgb` holds width * height * 3 bytes, rows top to bottom.
std::vector<unsigned char> EncodePng(int width, int height, const std::vector<unsigned char>& rgb);

}  // namespace vexa::test
