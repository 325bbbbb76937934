// The VGA colour registers (DAC) as the ports 3C7h, 3C8h and 3C9h reach them.
// Defined here, in the header, so that the port handlers inline them: a fade
// step goes through the ports 2048 times.
#pragma once

#include <cstdint>

#include "pc/host.h"

namespace pc {

class Dac {
 public:
  // Port 3C8h.
  void SetWriteIndex(uint8_t index) {
    write_index_ = index;
    write_component_ = 0;
  }
  // Port 3C7h.
  void SetReadIndex(uint8_t index) {
    read_index_ = index;
    read_component_ = 0;
  }
  // Port 3C9h out.
  void Write(uint8_t value) {
    // The DAC has 6 bits per component: the top two bits of a written byte
    // are lost, so 255 shows as 63 and 64 as 0. The palette code relies on
    // this.
    entries_[write_index_ * 3 + write_component_] = value & 63;
    if (++write_component_ == 3) {
      write_component_ = 0;
      ++write_index_;  // wraps from 255 to 0 as the card's 8-bit index does
    }
  }
  // Port 3C9h in.
  uint8_t Read() {
    const uint8_t value = entries_[read_index_ * 3 + read_component_];
    if (++read_component_ == 3) {
      read_component_ = 0;
      ++read_index_;
    }
    return value;
  }
  const uint8_t* Entries() const { return entries_; }

 private:
  uint8_t entries_[kDacBytes] = {};
  // Read and write each keep their own entry index and component counter,
  // as on the card: an index write to 3C7h does not move the write position.
  uint8_t write_index_ = 0, write_component_ = 0;
  uint8_t read_index_ = 0, read_component_ = 0;
};

}  // namespace pc
