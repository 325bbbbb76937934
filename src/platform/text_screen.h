// The text screen is the terminal: code page 437 in, UTF-8 out.
#pragma once

#include <string>
#include <string_view>

namespace pc::text {

// UTF-8 for a code page 437 string; bytes below 32 keep their control meaning.
std::string Cp437ToUtf8(std::string_view cp437);
void WriteLine(std::string_view cp437);
// Sends the terminal's clear sequence, only when standard output is a terminal,
// so that redirected output stays plain text.
void Clear();

}  // namespace pc::text
