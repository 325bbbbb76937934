// The GDM module file (General Digital Music, the format of the show's
// songs): its 157-byte header and the 62-byte header of each sample. Shared by
// song control, which counts a song's channels, and the composer, which
// writes the songs, so both agree to the byte; the tests read modules through
// them too.
#pragma once

#include <cstdint>

#include "assets/little_endian.h"

namespace music {

inline constexpr char kGdmMagic[4] = {'G', 'D', 'M', '\xFE'};
inline constexpr char kGdmEndOfText[3] = {'\x0D', '\x0A', '\x1A'};
inline constexpr char kGdmFormatMagic[4] = {'G', 'M', 'F', 'S'};
inline constexpr int kGdmChannels = 32;
// A pan map entry of 255 leaves its channel unused.
inline constexpr uint8_t kGdmUnusedChannel = 255;
// Where the module came from; the converter (2GDM) writes 3 for an S3M.
inline constexpr uint16_t kGdmOriginS3m = 3;

// Sample flags.
inline constexpr uint8_t kGdmSampleLoop = 0x01;
inline constexpr uint8_t kGdmSampleHasVolume = 0x04;

// Offsets are from the start of the file. The counts are stored less one.
struct GdmHeader {
  char magic[4];  // kGdmMagic
  char title[32];
  char musician[32];
  char end_of_text[3];                 // kGdmEndOfText, so that `type` stops after the names
  char format_magic[4];                // kGdmFormatMagic
  uint8_t format_major, format_minor;  // 1.0, the only version there is
  assets::Le16 tracker_id;             // 0: 2GDM
  uint8_t tracker_major, tracker_minor;
  uint8_t pan_map[kGdmChannels];  // 0 (left) to 15 (right), or kGdmUnusedChannel
  uint8_t master_volume;          // 0 to 64
  uint8_t tempo;
  uint8_t bpm;
  assets::Le16 origin;
  assets::Le32 order_offset;
  uint8_t last_order;
  assets::Le32 pattern_offset;
  uint8_t last_pattern;
  assets::Le32 sample_header_offset;
  assets::Le32 sample_data_offset;
  uint8_t last_sample;
  assets::Le32 message_offset, message_length;
  assets::Le32 scrolly_offset;
  assets::Le16 scrolly_length;
  assets::Le32 text_graphic_offset;
  assets::Le16 text_graphic_length;
};
static_assert(sizeof(GdmHeader) == 157);

struct GdmSampleHeader {
  char name[32];
  char file_name[12];
  uint8_t ems_handle;  // filled in by the player
  assets::Le32 length;
  assets::Le32 loop_begin;
  assets::Le32 loop_end;  // one past the loop's last sample
  uint8_t flags;          // kGdmSampleLoop, kGdmSampleHasVolume, ...
  assets::Le16 rate;      // in Hz, of the note C-4
  uint8_t volume;         // 0 to 64
  uint8_t pan;            // 0 to 15, or 255 for the channel's own pan
};
static_assert(sizeof(GdmSampleHeader) == 62);

// The channels the pan map uses.
constexpr uint16_t CountChannels(const GdmHeader& header) {
  uint16_t count = 0;
  for (uint8_t pan : header.pan_map)
    if (pan != kGdmUnusedChannel) ++count;
  return count;
}

}  // namespace music
