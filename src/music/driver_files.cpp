#include "music/driver_files.h"

namespace music {

const char* DriverFileFor(int16_t card_choice) {
  switch (card_choice) {
    case 0: return "SB2x.MSE";
    case 1: return "gus.mse";
    case 2: return "sb16.mse";
    case 3: return "sbpro.mse";
    case 4: return "sb1x.mse";
    default: return "";
  }
}

}  // namespace music
