/*
 * Maps a card choice to its driver's file name; a choice outside the listed cases gets an empty
 * string, never null.
 */
#include "music/driver_files.h"

#include "program/options.h"

namespace music {

const char* DriverFileFor(int16_t card_choice) {
  switch (card_choice) {
    case show::kCardSb2: return "SB2x.MSE";
    case show::kCardGus: return "gus.mse";
    case show::kCardSb16: return "sb16.mse";
    case show::kCardSbPro: return "sbpro.mse";
    case show::kCardSb1: return "sb1x.mse";
    default: return "";
  }
}

}  // namespace music
