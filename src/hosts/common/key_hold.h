// Keys from an input that reports presses only (a terminal sends bytes, and
// no byte for a release): each key is held down from its press until
// pc::kKeyHoldWithoutRelease after its last press, as host.h asks, and then
// released. A repeat while held renews the hold without a release between.
#pragma once

#include <cstdint>
#include <vector>

namespace hostcommon {

class KeyHold {
 public:
  // The key went down (or repeats) at now: pc::KeyDown, and its release
  // moves to now + the hold.
  void Press(uint8_t make, uint8_t character, int64_t now);
  // pc::KeyUp for every key whose hold has ended by now.
  void Expire(int64_t now);
  // pc::KeyUp for every key still held (the input goes away).
  void ReleaseAll();
  // The earliest release still due; -1 for none.
  int64_t NextRelease() const;

 private:
  struct Held {
    uint8_t make;
    int64_t release_at;
  };
  std::vector<Held> held_;
};

}  // namespace hostcommon
