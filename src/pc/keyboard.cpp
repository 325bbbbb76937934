#include "pc/keyboard.h"

#include "pc/host.h"

namespace pc {

void Keyboard::Reset() {
  std::lock_guard lock(mutex_);
  head_ = 0;
  count_ = 0;
  port60_ = 0;
}

void Keyboard::Press(uint8_t scan, uint8_t character) {
  std::lock_guard lock(mutex_);
  port60_ = scan;
  // The BIOS buffer holds 15 keys; a key typed into a full buffer is dropped
  // (the PC beeps).
  if (character == 0 || count_ == kBufferKeys) return;
  buffer_[(head_ + count_) % kBufferKeys] = character;
  // Release: a reader that sees the count sees the key in the buffer.
  count_.store(count_ + 1, std::memory_order_release);
}

void Keyboard::Release(uint8_t scan) {
  std::lock_guard lock(mutex_);
  port60_ = static_cast<uint8_t>(scan | 0x80);
}

// Without the lock: the curve scroller asks 89 times a frame, and the count
// alone answers (it changes only under the lock).
bool Keyboard::KeyWaiting() { return count_.load(std::memory_order_acquire) > 0; }

uint8_t Keyboard::TakeKey() {
  std::lock_guard lock(mutex_);
  if (count_ == 0) return 0;
  const uint8_t c = buffer_[head_];
  head_ = (head_ + 1) % kBufferKeys;
  count_.store(count_ - 1, std::memory_order_relaxed);
  return c;
}

uint8_t Keyboard::Port60() {
  std::lock_guard lock(mutex_);
  return port60_;
}

Keyboard& TheKeyboard() {
  static Keyboard keyboard;
  return keyboard;
}

void KeyDown(uint8_t make, uint8_t character) { TheKeyboard().Press(make, character); }

void KeyUp(uint8_t make) { TheKeyboard().Release(make); }

}  // namespace pc
