#include "assets/scroll_text.h"

#include "pc/pc.h"

namespace assets {

std::string ScrollTextFileName;
uint8_t ScrollText[kScrollTextBytes] = {};
int16_t ScrollTextLength = 0;

void LoadScrollText() {
  pc::File file = pc::File::OpenData(ScrollTextFileName, "LoadScrollText");
  // The buffer is not cleared: after a shorter file the tail of the longer
  // one stays beyond the new length, as the end scroller finds it. A file
  // longer than the buffer keeps its first 3202 bytes; the rest is not read.
  int16_t n = 0;
  for (int c; n < kScrollTextBytes && (c = file.ReadTextByte()) >= 0;)
    ScrollText[n++] = static_cast<uint8_t>(c);
  file.Close();
  ScrollTextLength = n;
}

}  // namespace assets
