/*
 * Lists the fixed names first, then the driver file of each card that has one.
 */
#include "music/driver_files.h"
#include "program/options.h"
#include "show/sequence.h"

namespace show {

std::vector<std::string> DataFiles() {
  std::vector<std::string> names = {"fnt.dat",   "i01.das",    "g01.das",  "pic.dat",
                                    "intro.GDM", "resten.GDM", "blaha.GDM"};
  for (int16_t card = 0; card < kCardCount; ++card) {
    const std::string driver = music::DriverFileFor(card);
    // An empty name means no file; repeated names are not filtered out.
    if (!driver.empty()) names.push_back(driver);
  }
  return names;
}

}  // namespace show
