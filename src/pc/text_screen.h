// The text screen is the terminal: code page 437 in, UTF-8 out.
#pragma once

#include <string>
#include <string_view>

namespace pc::text {

// UTF-8 for a code page 437 string; bytes below 32 keep their control meaning.
std::string Cp437ToUtf8(std::string_view cp437);
void WriteLine(std::string_view cp437);
void Clear();
// Hands on what is still buffered; false when it cannot be written.
bool Flush();

// A screen that cannot be written to stops the program with the run-time
// error report, as DOS's write fault did: a full disk, a closed standard
// output, a reader that has gone away.
inline constexpr int kWriteFault = 29;
inline constexpr std::string_view kPlace = "WriteLine (standard output)";
[[noreturn]] void WriteFault();

}  // namespace pc::text
