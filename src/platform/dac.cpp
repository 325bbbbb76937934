#include "platform/dac.h"

namespace pc {

void Dac::SetWriteIndex(uint8_t index) {
  write_index_ = index;
  write_component_ = 0;
}

void Dac::SetReadIndex(uint8_t index) {
  read_index_ = index;
  read_component_ = 0;
}

void Dac::Write(uint8_t value) {
  // The DAC has 6 bits per component: the top two bits of a written byte are
  // lost, so 255 shows as 63 and 64 as 0. The palette code relies on this.
  entries_[write_index_ * 3 + write_component_] = value & 63;
  if (++write_component_ == 3) {
    write_component_ = 0;
    ++write_index_;  // wraps from 255 to 0 as the card's 8-bit index does
  }
}

uint8_t Dac::Read() {
  const uint8_t value = entries_[read_index_ * 3 + read_component_];
  if (++read_component_ == 3) {
    read_component_ = 0;
    ++read_index_;
  }
  return value;
}

}  // namespace pc
