/*
 * Cuts a score line into words and turns single words into range-checked values. SplitWords makes
 * the list that ExpectWords counts; the converters then take one word each, and use the line
 * number only for the fault text. Bad input ends in a ScoreError, never in a default value, except
 * that IsName just answers false.
 */
#include "score_words.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "score.h"

namespace compose {

// Splits one line into words; "quoted text" is one word (quotes kept so that
// the caller can tell). A word that starts with '#' starts a comment; inside a
// word '#' is a sharp (C#4).
std::vector<std::string> SplitWords(std::string_view line, int lineNo) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '#') {
      break;
    } else if (c == '"') {
      size_t close = line.find('"', i + 1);
      if (close == std::string_view::npos) throw ScoreError(lineNo, "unterminated quoted text");
      words.emplace_back(line.substr(i, close - i + 1));
      // No blank is needed after the closing quote: "A"B gives the words "A" and B.
      i = close + 1;
    } else {
      // A quote inside a bare word is an ordinary character, so x"a b" splits at the blank into
      // x"a and b".
      size_t j = i;
      while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r') ++j;
      words.emplace_back(line.substr(i, j - i));
      i = j;
    }
  }
  return words;
}

// On a mismatch words must not be empty, as the fault text reads words[0].
void ExpectWords(const std::vector<std::string>& words, size_t count, int line) {
  if (words.size() == count) return;
  throw ScoreError(
      line, "'" + words[0] + "' takes " + std::to_string(count - 1) + " value" + (count == 2 ? "" : "s"));
}

double ParseNumber(const std::string& word, int line, double lo, double hi) {
  // strtod sets errno on a range error but does not clear it on success, so an old value would
  // reject a good number.
  errno = 0;
  char* end = nullptr;
  double v = std::strtod(word.c_str(), &end);
  // NaN would pass every range check below.
  if (word.empty() || *end != '\0' || errno != 0 || !std::isfinite(v))
    throw ScoreError(line, "bad number '" + word + "'");
  if (v < lo || v > hi) {
    char range[64];
    std::snprintf(range, sizeof range, "%g to %g", lo, hi);
    throw ScoreError(line, "number " + word + " is outside " + range);
  }
  return v;
}

int ParseInt(const std::string& word, int line, int lo, int hi) {
  errno = 0;
  char* end = nullptr;
  long v = std::strtol(word.c_str(), &end, 10);
  if (word.empty() || *end != '\0' || errno != 0) throw ScoreError(line, "bad whole number '" + word + "'");
  // Compared as long, before the cast to int could change the value.
  if (v < lo || v > hi) {
    throw ScoreError(line,
                     "number " + word + " is outside " + std::to_string(lo) + " to " + std::to_string(hi));
  }
  return static_cast<int>(v);
}

int ParseHex(const std::string& digits, const std::string& token, int line, size_t count) {
  if (digits.size() != count) {
    throw ScoreError(line, "effect in '" + token + "' needs " + std::to_string(count) + " hex digit" +
                               (count == 1 ? "" : "s"));
  }
  int v = 0;
  for (char c : digits) {
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else
      throw ScoreError(line, "bad hex digit in '" + token + "'");
    // "A4" gives 10, then 10 * 16 + 4 = 164.
    v = v * 16 + d;
  }
  return v;
}

std::string Unquote(const std::string& word, int line, size_t maxLen) {
  // The size test stops a lone quote, which is both front and back, from making size() - 2 wrap
  // round.
  if (word.size() < 2 || word.front() != '"' || word.back() != '"') {
    throw ScoreError(line, "expected quoted text, found '" + word + "'");
  }
  std::string s = word.substr(1, word.size() - 2);
  if (s.size() > maxLen) throw ScoreError(line, "text longer than " + std::to_string(maxLen) + " characters");
  return s;
}

bool IsName(const std::string& w) {
  // The cast matters: isalpha is undefined for negative char values.
  if (w.empty() || !(std::isalpha(static_cast<unsigned char>(w[0])) || w[0] == '_')) return false;
  return std::all_of(w.begin(), w.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

}  // namespace compose
