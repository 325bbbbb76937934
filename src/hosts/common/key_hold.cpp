/*
 * Turns bare presses into pc::KeyDown and pc::KeyUp pairs by keeping a release time for each held
 * make code; nothing is released until the caller runs Expire or ReleaseAll.
 */
#include "hosts/common/key_hold.h"

#include <algorithm>

#include "pc/host.h"

namespace hostcommon {

void KeyHold::Press(uint8_t make, uint8_t character, int64_t now) {
  pc::KeyDown(make, character);
  const int64_t release_at = now + pc::kKeyHoldWithoutRelease;
  for (Held& h : held_) {
    // One entry per make code, so a repeated key still gets a single KeyUp.
    if (h.make == make) {
      h.release_at = release_at;
      return;
    }
  }
  held_.push_back({make, release_at});
}

void KeyHold::Expire(int64_t now) {
  std::erase_if(held_, [now](const Held& h) {
    // A release due exactly at now happens, so Expire at the time NextRelease gave makes progress.
    if (h.release_at > now) return false;
    pc::KeyUp(h.make);
    return true;
  });
}

void KeyHold::ReleaseAll() {
  for (const Held& h : held_) pc::KeyUp(h.make);
  held_.clear();
}

int64_t KeyHold::NextRelease() const {
  int64_t next = -1;
  for (const Held& h : held_)
    if (next < 0 || h.release_at < next) next = h.release_at;
  return next;
}

}  // namespace hostcommon
