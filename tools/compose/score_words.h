// The words and numbers of a score line, with the faults they can raise.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace compose {

std::vector<std::string> SplitWords(std::string_view line, int lineNo);
// Throws unless the line is its keyword and exactly count - 1 values.
void ExpectWords(const std::vector<std::string>& words, size_t count, int line);
double ParseNumber(const std::string& word, int line, double lo, double hi);
int ParseInt(const std::string& word, int line, int lo, int hi);
// Exactly `count` hex digits of an effect parameter in cell `token`.
int ParseHex(const std::string& digits, const std::string& token, int line, size_t count);
// "TEXT" to TEXT, at most maxLen characters.
std::string Unquote(const std::string& word, int line, size_t maxLen);
// Letters, digits and '_', not starting with a digit.
bool IsName(const std::string& word);

}  // namespace compose
