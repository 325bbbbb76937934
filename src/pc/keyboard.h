// The BIOS keyboard buffer and the keyboard controller's data port 60h.
// Hosts press and release keys from their own thread; the show reads them.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

namespace pc {

class Keyboard {
 public:
  static constexpr int kBufferKeys = 15;

  void Reset();
  // A key goes down: its make code reaches port 60h, and its character (if
  // any; 0 for none) enters the BIOS buffer unless the buffer is full.
  void Press(uint8_t scan, uint8_t character);
  // The key goes up: port 60h holds the break code (make + 80h).
  void Release(uint8_t scan);

  bool KeyWaiting();
  uint8_t TakeKey();  // 0 when empty
  uint8_t Port60();

 private:
  std::mutex mutex_;
  uint8_t buffer_[kBufferKeys] = {};
  int head_ = 0;
  std::atomic<int> count_{0};  // written under the lock; read without it by KeyWaiting
  uint8_t port60_ = 0;
};

Keyboard& TheKeyboard();

}  // namespace pc
