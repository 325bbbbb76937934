// The shipped program's second copy of its packed data: what the packer
// writes for an empty program (the pictures, then a trailer whose slots count
// from the first picture), in an allocated section that every strip keeps.
// Linked into the shipped program only; a plain build carries no picture.
#include "assets/packed_trailer.h"

__asm__(".pushsection " DRAMOR_PACKED_SECTION
        ", \"aR\"\n"
        ".incbin \"" DRAMOR_PACKED_BLOB
        "\"\n"
        ".popsection\n");
