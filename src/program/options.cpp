#include "program/options.h"

#include <cstddef>

#include "pc/pc.h"

namespace show {

int16_t SoundOff = 1;
int16_t CardChoice = kNoCardGiven;

namespace {

struct Option {
  const char* word;
  int16_t sound_off;
  int16_t card;
};

// Tested in this order; each word is also taken with one leading "-".
constexpr Option kOptions[] = {
    {"nosound", 1, kNoSoundCard}, {"gus", 0, kCardGus},   {"sb2", 0, kCardSb2},
    {"sb1", 0, kCardSb1},         {"sb16", 0, kCardSb16}, {"sbpro", 0, kCardSbPro},
};

void Line(std::string_view text) { pc::WriteLine(text); }

[[noreturn]] void EndWith(std::string_view message) {
  PrintBanner();
  Line("");
  Line(message);
  PrintOptions();
  pc::Exit(0);
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  for (const char ch : line) {
    if (static_cast<unsigned char>(ch) <= 32) {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word += ch;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

void PrintBanner() {
  Line("");
  Line("Dramor - Demo @ B\x86nu dor");  // 86h is the code page 437 "å"
}

void PrintOptions() {
  Line("");
  Line("options:");
  Line("");
  Line("nosound - turns of the music and the horrible mem use");
  Line("sb1     - Sound Blaster 1.0");
  Line("sb2     - Sound Blaster 2.0");
  Line("gus     - Gravis Ultrasound (not tested)");
  Line("sb16    - Sound Blaster 16");
  Line("sbpro   - Sound Blaster Pro");
  Line("?       - this info");
}

void ParseOptions() {
  const std::vector<std::string> words = SplitCommandLine(pc::CommandLine());
  const std::string first = words.empty() ? std::string() : words[0];
  SoundOff = 1;
  CardChoice = kNoCardGiven;
  // The PC's count is 16 bits, but a DOS command line of 127 characters can
  // never hold enough words to wrap it; Linux argv can, so the count here is
  // wide enough that two or more words always stay "invalid options".
  std::size_t unmatched = words.size();
  if (first == "?") {
    PrintOptions();
    pc::Exit(0);
  }
  for (const Option& option : kOptions) {
    if (first == option.word || first == std::string("-") + option.word) {
      SoundOff = option.sound_off;
      CardChoice = option.card;
      --unmatched;
    }
  }
  // More than one word is always an error, even behind a good option.
  if (unmatched > 0) EndWith("invalid options");
  if (CardChoice == kNoCardGiven) EndWith("please chose sound-card");
}

}  // namespace show
