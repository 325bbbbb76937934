// The recorder's option values that script the show.
#include "show_options.h"

#include <cctype>
#include <cstdio>

#include "pc/host.h"

namespace record {
namespace {

// Hands each item of a comma-separated list ("a,,b" has an empty second one)
// to parse, in order, until one is refused.
template <typename Parse>
bool EachItem(const std::string& text, Parse parse) {
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t comma = text.find(',', pos);
    if (comma == std::string::npos) comma = text.size();
    if (!parse(text.substr(pos, comma - pos))) return false;
    pos = comma + 1;
  }
  return true;
}

}  // namespace

bool ParseStartTime(const std::string& text, int64_t& ns) {
  unsigned h, m, s, hh;
  char tail;
  if (text.size() != 11 || std::sscanf(text.c_str(), "%2u:%2u:%2u.%2u%c", &h, &m, &s, &hh, &tail) != 4)
    return false;
  if (h > 23 || m > 59 || s > 59 || hh > 99) return false;
  ns = ((static_cast<int64_t>(h) * 3600 + m * 60 + s) * 100 + hh) * 10000000;
  return true;
}

bool ParseKeys(const std::string& text, std::vector<vhost::KeyEvent>& keys, std::string& error) {
  return EachItem(text, [&](const std::string& item) {
    long long ms = 0, hold = 50;
    char name[16] = {};
    int used = 0;
    if (std::sscanf(item.c_str(), "%lld+%lld:%15s%n", &ms, &hold, name, &used) != 3 &&
        std::sscanf(item.c_str(), "%lld:%15s%n", &ms, name, &used) != 2) {
      error = "bad key \"" + item + "\" (want MS:KEY or MS+HOLD:KEY)";
      return false;
    }
    // Times start with a digit (no sign, no blank) and stay within a day, so
    // that their nanoseconds cannot overflow.
    constexpr long long kMaxMs = 24LL * 3600 * 1000;
    if (static_cast<std::size_t>(used) != item.size() || !std::isdigit(static_cast<unsigned char>(item[0])) ||
        ms < 0 || hold < 0 || ms > kMaxMs || hold > kMaxMs || item.find("+-") != std::string::npos ||
        item.find("+ ") != std::string::npos) {
      error = "bad key \"" + item + "\"";
      return false;
    }
    const std::string key(name);
    char character = 0;
    if (key == "esc")
      character = static_cast<char>(pc::kKeyEsc);
    else if (key == "space")
      character = ' ';
    else if (key == "enter")
      character = '\r';
    else if (key.size() == 1 && std::isalnum(static_cast<unsigned char>(key[0])))
      character = key[0];
    else {
      error = "unknown key \"" + key + "\" (esc, space, enter, a letter or a digit)";
      return false;
    }
    keys.push_back({ms, hold, static_cast<uint8_t>(character), pc::ScanCodeFor(character)});
    return true;
  });
}

bool ParseFrames(const std::string& text, vhost::Options& options) {
  if (text == "all") {
    options.frames_all = true;
    return true;
  }
  return EachItem(text, [&](const std::string& item) {
    // Digits and the range's dash only: %llu alone would also take a sign
    // and read "-1" as the largest number.
    if (item.empty() || item.front() == '-' || item.find_first_not_of("0123456789-") != std::string::npos) {
      return false;
    }
    unsigned long long a = 0, b = 0;
    int used = 0;
    if (std::sscanf(item.c_str(), "%llu-%llu%n", &a, &b, &used) == 2 &&
        static_cast<std::size_t>(used) == item.size()) {
      if (b < a || b - a > 10000000) return false;
    } else if (std::sscanf(item.c_str(), "%llu%n", &a, &used) == 1 &&
               static_cast<std::size_t>(used) == item.size()) {
      b = a;
    } else {
      return false;
    }
    // Up to b inclusive without stepping past it: b may be the largest number.
    for (unsigned long long n = a;; ++n) {
      options.frames.insert(n);
      if (n == b) break;
    }
    return true;
  });
}

}  // namespace record
