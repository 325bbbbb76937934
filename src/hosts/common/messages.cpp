#include "hosts/common/messages.h"

#include <mutex>
#include <string>
#include <vector>

#include "hosts/common/printable.h"
#include "pc/host.h"

namespace hostcommon {
namespace {

// Lines come from the show's thread, the main thread and the audio opener.
std::mutex mutex;
std::vector<std::string> said;
std::size_t wiped = 0;  // how many of them the text screen's clear wiped
bool held = false;      // the picture owns the terminal: nothing is written

}  // namespace

void SayLine(std::string_view line) {
  std::lock_guard lock(mutex);
  // A line may carry bytes of a file or a setting (a driver file's unknown
  // key): none of them reaches the terminal as a control.
  said.push_back(Printable(line));
  if (!held) pc::terminal::Message(said.back());
}

void Message(std::string_view text) { SayLine("dramor: " + std::string(text)); }

void HoldMessages() {
  std::lock_guard lock(mutex);
  held = true;
}

void TextScreenBack() {
  std::lock_guard lock(mutex);
  wiped = said.size();
  held = false;
}

bool ClearTextScreen() {
  TextScreenBack();
  return pc::terminal::Clear();
}

void RepeatMessages() {
  std::lock_guard lock(mutex);
  for (std::size_t i = 0; i < wiped; ++i) pc::terminal::Message(said[i]);
  wiped = 0;
}

}  // namespace hostcommon
