// The libFuzzer entry of one target; DRAMOR_FUZZ_TARGET names the function
// of targets.h that it drives.
#include <cstddef>
#include <cstdint>

#include "harness.h"
#include "targets.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Quiet();
  fuzz::WorkFolder();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::DRAMOR_FUZZ_TARGET(data, size);
  return 0;
}
