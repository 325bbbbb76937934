#include "pc/sound/driver_file.h"

#include <charconv>
#include <cmath>
#include <locale>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <string_view>

#include "pc/host.h"

namespace sound {
namespace {

constexpr std::string_view kMagic = "dramor sound driver 1";

// A cursor over the file's bytes that never reads past their end.
class LineReader {
 public:
  explicit LineReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  // The next line without its end (LF or CR LF); false at the end of the file.
  bool Next(std::string_view& line) {
    if (pos_ >= bytes_.size()) return false;
    std::size_t end = pos_;
    while (end < bytes_.size() && bytes_[end] != '\n') ++end;
    std::size_t stop = end;
    if (stop > pos_ && bytes_[stop - 1] == '\r') --stop;
    line = std::string_view(reinterpret_cast<const char*>(bytes_.data()) + pos_, stop - pos_);
    pos_ = end < bytes_.size() ? end + 1 : end;
    ++number_;
    return true;
  }
  int Number() const { return number_; }

 private:
  std::span<const uint8_t> bytes_;
  std::size_t pos_ = 0;
  int number_ = 0;
};

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// One key's value as written, with the line it came from (0: absent).
struct Field {
  std::string_view value;
  int line = 0;
  bool Present() const { return line != 0; }
};

struct Fields {
  Field card, port, irq, dma, bits, output, interpolation, rate, voice_time_us, min_voices;
  int last_line = 0;

  Field* Find(std::string_view key) {
    if (key == "card") return &card;
    if (key == "port") return &port;
    if (key == "irq") return &irq;
    if (key == "dma") return &dma;
    if (key == "bits") return &bits;
    if (key == "output") return &output;
    if (key == "interpolation") return &interpolation;
    if (key == "rate") return &rate;
    if (key == "voice-time-us") return &voice_time_us;
    if (key == "min-voices") return &min_voices;
    return nullptr;
  }
};

std::string At(int line, std::string_view what) {
  std::string message = "line ";
  message += std::to_string(line);
  message += ": ";
  message += what;
  return message;
}

std::string Quoted(std::string_view key) {
  std::string quoted = "\"";
  quoted += key;
  quoted += '"';
  return quoted;
}

bool ParseInt(std::string_view text, int base, long& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out, base);
  return ec == std::errc() && ptr == end;
}

// A decimal number as std::from_chars reads one: an optional '-', digits
// with an optional point (at least one digit), an optional exponent. Its value
// comes from the stream reader in the classic locale, correctly rounded as
// from_chars' is; not from from_chars itself, which some C++ libraries (the
// browser build's among them) lack for double. A value too large for a double
// is refused, as is one that rounds to zero from nonzero digits.
bool ParseNumber(std::string_view text, double& out) {
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t from = i;
    bool nonzero = false;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') nonzero |= text[i++] != '0';
    return std::pair{i - from, nonzero};
  };
  if (i < text.size() && text[i] == '-') ++i;
  const auto [whole, whole_nonzero] = digits();
  std::size_t fraction = 0;
  bool fraction_nonzero = false;
  if (i < text.size() && text[i] == '.') {
    ++i;
    std::tie(fraction, fraction_nonzero) = digits();
  }
  if (whole + fraction == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (digits().first == 0) return false;
  }
  if (i != text.size()) return false;
  std::istringstream in{std::string(text)};
  in.imbue(std::locale::classic());
  double value = 0;
  in >> value;
  if (in.fail() || !std::isfinite(value)) return false;
  if (value == 0 && (whole_nonzero || fraction_nonzero)) return false;
  out = value;
  return true;
}

// Every range and combination rule in one place; returns "" when the fields
// describe a card.
std::string Validate(const Fields& f, Profile& p) {
  const int end_line = f.last_line + 1;
  for (const auto& [field, key] : {std::pair{&f.card, "card"},
                                   {&f.port, "port"},
                                   {&f.irq, "irq"},
                                   {&f.dma, "dma"},
                                   {&f.bits, "bits"},
                                   {&f.output, "output"},
                                   {&f.interpolation, "interpolation"}}) {
    if (!field->Present()) return At(end_line, "missing " + Quoted(key));
  }
  if (f.card.value.empty() || f.card.value.size() > 64)
    return At(f.card.line, "card name must be 1 to 64 characters");
  p.card = std::string(f.card.value);

  long v = 0;
  std::string_view port = f.port.value;
  if (port.size() < 2 || port.back() != 'h' || !ParseInt(port.substr(0, port.size() - 1), 16, v) || v < 0 ||
      v > 0xFFFF)
    return At(f.port.line, "port must be a hex number with h, 0h to FFFFh");
  p.port = static_cast<uint16_t>(v);
  if (!ParseInt(f.irq.value, 10, v) || v < 0 || v > 15) return At(f.irq.line, "irq must be 0 to 15");
  p.irq = static_cast<uint8_t>(v);
  if (!ParseInt(f.dma.value, 10, v) || v < 0 || v > 7) return At(f.dma.line, "dma must be 0 to 7");
  p.dma = static_cast<uint8_t>(v);

  if (!ParseInt(f.bits.value, 10, v) || (v != 8 && v != 16)) return At(f.bits.line, "bits must be 8 or 16");
  p.bits = static_cast<int>(v);
  if (f.output.value == "mono")
    p.channels = 1;
  else if (f.output.value == "stereo")
    p.channels = 2;
  else
    return At(f.output.line, "output must be mono or stereo");

  const std::string_view i = f.interpolation.value;
  if (i == "none")
    p.interpolation = Interpolation::kNone;
  else if (i == "linear")
    p.interpolation = Interpolation::kLinear;
  else if (i == "cubic")
    p.interpolation = Interpolation::kCubic;
  else if (i == "sinc")
    p.interpolation = Interpolation::kSinc;
  else
    return At(f.interpolation.line, "interpolation must be none, linear, cubic or sinc");

  // The converter to the host's rate only ever raises the rate.
  constexpr int kMinRate = 4000, kMaxRate = pc::kAudioRate;
  const std::string rates = std::to_string(kMinRate) + " to " + std::to_string(kMaxRate);
  if (f.rate.Present()) {
    if (f.voice_time_us.Present())
      return At(f.voice_time_us.line, "\"rate\" and \"voice-time-us\" exclude each other");
    if (f.min_voices.Present()) return At(f.min_voices.line, "\"min-voices\" belongs to \"voice-time-us\"");
    if (!ParseInt(f.rate.value, 10, v) || v < kMinRate || v > kMaxRate)
      return At(f.rate.line, "rate must be " + rates);
    p.rate = static_cast<int>(v);
    return "";
  }
  if (!f.voice_time_us.Present()) return At(end_line, "missing \"rate\" or \"voice-time-us\"");
  if (!f.min_voices.Present()) return At(end_line, "missing \"min-voices\"");
  double t = 0;
  if (!ParseNumber(f.voice_time_us.value, t) || t <= 0)
    return At(f.voice_time_us.line, "voice-time-us must be a positive number");
  if (!ParseInt(f.min_voices.value, 10, v) || v < 1 || v > 32)
    return At(f.min_voices.line, "min-voices must be 1 to 32");
  p.voice_time_us = t;
  p.min_voices = static_cast<int>(v);
  // The rate must stay in range for every voice count from 0 to 32. A time
  // outside these bounds fails that for any voice count, and is refused
  // before RateFor, whose whole-number rate it would overflow.
  if (t < 1000000.0 / (double{kMaxRate} * 32) || t > 1000000.0 / kMinRate || p.RateFor(32) < kMinRate ||
      p.RateFor(0) > kMaxRate)
    return At(f.voice_time_us.line, "voice-time-us gives a rate outside " + rates);
  return "";
}

}  // namespace

int Profile::RateFor(int voices) const {
  if (rate != 0) return rate;
  const int served = voices > min_voices ? voices : min_voices;
  // The GF1's own rate table is the formula rounded down: 44100 Hz at 14
  // voices, 19293 Hz at 32 (nearest would give 19294).
  return static_cast<int>(std::floor(1000000.0 / (voice_time_us * served)));
}

DriverFileResult ParseDriverFile(std::span<const uint8_t> bytes) {
  if (bytes.size() > kMaxDriverFileBytes)
    return {std::nullopt, "line 1: file is too large to be a driver file"};
  LineReader reader(bytes);
  std::string_view line;
  if (!reader.Next(line) || Trim(line) != kMagic)
    return {std::nullopt, At(1, "not a dramor sound driver file")};
  Fields fields;
  while (reader.Next(line)) {
    fields.last_line = reader.Number();
    line = Trim(line);
    if (line.empty() || line.front() == '#') continue;
    const std::size_t space = line.find_first_of(" \t");
    const std::string_view key = line.substr(0, space);
    const std::string_view value =
        space == std::string_view::npos ? std::string_view() : Trim(line.substr(space));
    Field* field = fields.Find(key);
    if (!field) return {std::nullopt, At(reader.Number(), "unknown key " + Quoted(key))};
    if (field->Present()) return {std::nullopt, At(reader.Number(), Quoted(key) + " given twice")};
    *field = {value, reader.Number()};
  }
  Profile profile;
  std::string error = Validate(fields, profile);
  if (!error.empty()) return {std::nullopt, std::move(error)};
  return {std::move(profile), ""};
}

}  // namespace sound
