// The VGA colour registers (DAC) as the ports 3C7h, 3C8h and 3C9h reach them.
#pragma once

#include <cstdint>

#include "platform/host.h"

namespace pc {

class Dac {
 public:
  void SetWriteIndex(uint8_t index);  // port 3C8h
  void SetReadIndex(uint8_t index);   // port 3C7h
  void Write(uint8_t value);          // port 3C9h out
  uint8_t Read();                     // port 3C9h in
  const uint8_t* Entries() const { return entries_; }

 private:
  uint8_t entries_[kDacBytes] = {};
  // Read and write each keep their own entry index and component counter,
  // as on the card: an index write to 3C7h does not move the write position.
  uint8_t write_index_ = 0, write_component_ = 0;
  uint8_t read_index_ = 0, read_component_ = 0;
};

}  // namespace pc
