/*
 * Parses the line-based text of a score into a Song. Run splits the text into lines and words and
 * hands each line to the handler of the open block: top level, instrument or track. Instrument
 * lines fill the newest instrument at once, while a track's words are gathered and expanded into
 * 64 cells only at its 'end'. Pattern lines copy those cells, changed by their modifiers, so
 * tracks, instruments and aliases must be defined before their use. Order and restart names are
 * looked up after the last line and may therefore come before their patterns.
 */
#include "score_parser.h"

#include <algorithm>
#include <map>

#include "score_words.h"

namespace compose {
namespace {

// A word of a track with the line it came from, so that faults found after the groups are expanded
// still name the right line.
struct Token {
  std::string text;
  int line;
  int transpose = 0;  // semitones, from the groups around the token
};

// Moves a cell's note by `semitones`; false when it would leave octaves 0 to 7.
bool Transpose(Cell& c, int semitones) {
  // Rests and cells with effects alone pass unchanged, so they cannot make a transposition fail.
  if (!c.hasNote || semitones == 0) return true;
  // Counts semitones from C of octave 0, so a shift carries across octaves: B-4 up 2 is 4 * 12 +
  // 11 + 2 = 61, which is octave 5, semitone 1. The range is tested before the division, as a
  // negative n would not split into a valid octave and semitone.
  int n = c.octave * 12 + c.semitone + semitones;
  if (n < 0 || n >= 8 * 12) return false;
  c.octave = static_cast<uint8_t>(n / 12);
  c.semitone = static_cast<uint8_t>(n % 12);
  return true;
}

// A track: the 64 cells of one channel of a pattern, before transposition.
struct Track {
  std::vector<Cell> cells;
};

// The state of one parse. Run moves the song out at its end, so a Parser serves for one score
// only.
class Parser {
 public:
  Song Run(std::string_view text);

 private:
  void TopLevel(const std::vector<std::string>& w, int line);
  void InstrumentLine(const std::vector<std::string>& w, int line);
  void FinishTrack();
  void PatternLine(const std::vector<std::string>& w, int line);
  std::vector<Token> ExpandGroups(const std::vector<Token>& raw);
  int CellRepeat(const Token& t, std::string& cellText) const;
  Cell ParseCell(const std::string& token, int line);
  void ApplyEffect(Cell& cell, const std::string& effect, const std::string& token, int line);
  void FinalChecks(int lastLine);
  void Restart();

  Song song_;
  std::map<std::string, std::string> aliases_;
  // Instrument numbers are 1-based, as the cells store them; 0 is left to mean no instrument.
  std::map<std::string, int> instrumentIndex_;
  std::map<std::string, Track> tracks_;
  // 0-based places in song_.patterns, the numbers that the order list uses.
  std::map<std::string, int> patternIndex_;
  // Order names with their lines, repeats already written out; FinalChecks turns them into pattern
  // numbers.
  std::vector<std::pair<std::string, int>> pendingOrders_;
  std::string restart_;  // the pattern the song goes on with after its last order
  int restartLine_ = 0;
  bool panSet_ = false;
  // Kept for the fault of a channel without events, which is found only after the last line.
  int panLine_ = 0;

  // Decides which handler gets the next line. Blocks do not nest: inside one, a line is read as
  // its content until an 'end' stands alone on a line.
  enum class Block { None, Instrument, Track } block_ = Block::None;
  int blockLine_ = 0;
  std::string trackName_;
  // The instrument for notes that name none; 0 when the track line gave none either.
  int trackDefaultInstrument_ = 0;
  std::vector<Token> trackTokens_;
};

Song Parser::Run(std::string_view text) {
  if (text.size() > kMaxScoreBytes)
    throw ScoreError(0, "the score is larger than " + std::to_string(kMaxScoreBytes >> 10) + " kB");
  int lineNo = 0;
  size_t pos = 0;
  // The test includes pos == size, so an empty text still counts as one line and a text ending in
  // a line feed gets one last empty line. The break below ends the loop there.
  while (pos <= text.size()) {
    size_t nl = text.find('\n', pos);
    std::string_view line =
        text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    ++lineNo;
    auto words = SplitWords(line, lineNo);
    if (!words.empty()) {
      if (block_ == Block::Instrument) {
        if (words[0] == "end" && words.size() == 1)
          block_ = Block::None;
        else
          InstrumentLine(words, lineNo);
      } else if (block_ == Block::Track) {
        if (words[0] == "end" && words.size() == 1)
          FinishTrack();
        else
          for (auto& w : words) trackTokens_.push_back({w, lineNo});
      } else {
        TopLevel(words, lineNo);
      }
    }
    if (nl == std::string_view::npos) break;
    pos = nl + 1;
  }
  // A block still open here ran to the end of the text. The fault names the line that opened it,
  // where the search for the missing 'end' starts.
  if (block_ == Block::Instrument) throw ScoreError(blockLine_, "instrument has no 'end'");
  if (block_ == Block::Track) throw ScoreError(blockLine_, "track '" + trackName_ + "' has no 'end'");
  FinalChecks(lineNo);
  return std::move(song_);
}

void Parser::TopLevel(const std::vector<std::string>& w, int line) {
  const std::string& key = w[0];
  if (key == "title") {
    ExpectWords(w, 2, line);
    song_.title = Unquote(w[1], line, 32);
  } else if (key == "musician") {
    ExpectWords(w, 2, line);
    song_.musician = Unquote(w[1], line, 32);
  } else if (key == "speed") {
    ExpectWords(w, 2, line);
    song_.speed = ParseInt(w[1], line, 1, 31);
  } else if (key == "bpm") {
    ExpectWords(w, 2, line);
    song_.bpm = ParseInt(w[1], line, 32, 255);
  } else if (key == "volume") {
    ExpectWords(w, 2, line);
    song_.masterVolume = ParseInt(w[1], line, 0, 64);
  } else if (key == "pan") {
    if (w.size() < 2 || w.size() > kMaxChannels + 1)
      throw ScoreError(line, "'pan' takes 1 to 32 channel positions");
    // Patterns are built with one column per pan entry, so the number of channels must not change
    // once one exists. A second 'pan' before that replaces the first.
    if (!song_.patterns.empty() || !tracks_.empty())
      throw ScoreError(line, "'pan' must come before tracks and patterns");
    song_.pan.clear();
    for (size_t i = 1; i < w.size(); ++i)
      song_.pan.push_back(static_cast<uint8_t>(ParseInt(w[i], line, 0, 15)));
    panSet_ = true;
    panLine_ = line;
  } else if (key == "let") {
    ExpectWords(w, 3, line);
    if (!IsName(w[1])) throw ScoreError(line, "bad alias name '" + w[1] + "'");
    // emplace leaves an existing alias as it is and reports it. The alias text is not parsed here,
    // so a fault in it shows only at a cell that uses it.
    if (!aliases_.emplace(w[1], w[2]).second) throw ScoreError(line, "alias '" + w[1] + "' defined twice");
  } else if (key == "instrument") {
    // "instrument NAME" or "instrument NAME like OTHER", which starts from OTHER's settings.
    if (w.size() != 2 && !(w.size() == 4 && w[2] == "like")) {
      throw ScoreError(line, "'instrument' takes a name, or a name, 'like' and another instrument");
    }
    if (!IsName(w[1])) throw ScoreError(line, "bad instrument name '" + w[1] + "'");
    if (w[1].size() > 32) throw ScoreError(line, "instrument name longer than 32 characters");
    if (instrumentIndex_.count(w[1])) throw ScoreError(line, "instrument '" + w[1] + "' defined twice");
    // 255 is the highest number that a cell's one-byte, 1-based instrument field can hold.
    if (song_.instruments.size() >= 255) throw ScoreError(line, "more than 255 instruments");
    Instrument ins;
    if (w.size() == 4) {
      auto model = instrumentIndex_.find(w[3]);
      if (model == instrumentIndex_.end()) throw ScoreError(line, "unknown instrument '" + w[3] + "'");
      // A copy, so later lines of this block leave the model as it is; the name and line are
      // replaced next. The index is 1-based, hence the - 1.
      ins = song_.instruments[model->second - 1];
    }
    ins.name = w[1];
    ins.line = line;
    song_.instruments.push_back(ins);
    // Taken after the push, so the first instrument gets number 1.
    instrumentIndex_[w[1]] = static_cast<int>(song_.instruments.size());
    block_ = Block::Instrument;
    blockLine_ = line;
  } else if (key == "track") {
    if (w.size() != 2 && w.size() != 3)
      throw ScoreError(line, "'track' takes a name and an optional instrument");
    if (!IsName(w[1])) throw ScoreError(line, "bad track name '" + w[1] + "'");
    if (tracks_.count(w[1])) throw ScoreError(line, "track '" + w[1] + "' defined twice");
    // Reset so that the default of the track before does not carry over.
    trackDefaultInstrument_ = 0;
    if (w.size() == 3) {
      auto it = instrumentIndex_.find(w[2]);
      if (it == instrumentIndex_.end()) throw ScoreError(line, "unknown instrument '" + w[2] + "'");
      trackDefaultInstrument_ = it->second;
    }
    trackName_ = w[1];
    trackTokens_.clear();
    block_ = Block::Track;
    blockLine_ = line;
  } else if (key == "pattern") {
    PatternLine(w, line);
  } else if (key == "order") {
    if (w.size() < 2) throw ScoreError(line, "'order' takes pattern names");
    for (size_t i = 1; i < w.size(); ++i) {
      std::string name = w[i];
      int count = 1;
      // "verse*4" queues verse four times; without a star the count stays 1.
      size_t star = name.find('*');
      if (star != std::string::npos) {
        count = ParseInt(name.substr(star + 1), line, 1, 256);
        name = name.substr(0, star);
      }
      // Said at once: a score of many long repeats would otherwise be
      // gathered whole first.
      if (pendingOrders_.size() + count > 256) throw ScoreError(line, "more than 256 orders");
      for (int k = 0; k < count; ++k) pendingOrders_.push_back({name, line});
    }
  } else if (key == "restart") {
    ExpectWords(w, 2, line);
    if (!restart_.empty()) throw ScoreError(line, "'restart' given twice");
    restart_ = w[1];
    restartLine_ = line;
  } else {
    throw ScoreError(line, "unknown keyword '" + key + "'");
  }
}

void Parser::InstrumentLine(const std::vector<std::string>& w, int line) {
  // The instrument that TopLevel appended when it opened this block. None is appended while the
  // block is open, so the reference stays valid.
  Instrument& ins = song_.instruments.back();
  const std::string& key = w[0];
  auto value = [&](size_t i, double lo, double hi) {
    if (i >= w.size()) throw ScoreError(line, "'" + key + "' is missing a value");
    return ParseNumber(w[i], line, lo, hi);
  };
  if (key == "wave") {
    if (w.size() < 2) throw ScoreError(line, "'wave' needs a waveform");
    const std::string& name = w[1];
    if (name == "pulse") {
      ExpectWords(w, 3, line);
      ins.wave = Wave::Pulse;
      ins.duty = value(2, 0.01, 0.99);
      return;
    }
    ExpectWords(w, 2, line);
    if (name == "sine")
      ins.wave = Wave::Sine;
    else if (name == "square")
      ins.wave = Wave::Square;
    else if (name == "saw")
      ins.wave = Wave::Saw;
    else if (name == "triangle")
      ins.wave = Wave::Triangle;
    else if (name == "noise")
      ins.wave = Wave::Noise;
    else
      throw ScoreError(line, "unknown waveform '" + name + "'");
  } else if (key == "cycle") {
    if (w.size() < 3) throw ScoreError(line, "'cycle' needs at least two points");
    ins.wave = Wave::Drawn;
    // Drops points inherited through 'like' or set by an earlier 'cycle' line; the new ones would
    // otherwise be added after them.
    ins.drawn.clear();
    // Scales the points to the -1 to 1 that Instrument holds: 127 gives 1.0, -127 gives -1.0 and
    // 64 about 0.504.
    for (size_t i = 1; i < w.size(); ++i) ins.drawn.push_back(ParseInt(w[i], line, -127, 127) / 127.0);
  } else if (key == "bright") {
    ExpectWords(w, 2, line);
    ins.bright = value(1, 0, 1);
  } else if (key == "noise") {
    ExpectWords(w, 2, line);
    ins.noise = value(1, 0, 1);
  } else if (key == "lowpass") {
    ExpectWords(w, 2, line);
    // The range starts at 1 because 0 in this field stands for unfiltered noise.
    ins.noiseLowpassHz = value(1, 1, 20000);
  } else if (key == "highpass") {
    ExpectWords(w, 2, line);
    ins.noiseHighpassHz = value(1, 1, 20000);
  } else if (key == "attack") {
    ExpectWords(w, 2, line);
    ins.attackMs = value(1, 0, 5000);
  } else if (key == "decay") {
    ExpectWords(w, 2, line);
    ins.decayMs = value(1, 1, 10000);
  } else if (key == "sustain") {
    ExpectWords(w, 2, line);
    ins.sustain = value(1, 0, 1);
  } else if (key == "length") {
    ExpectWords(w, 2, line);
    ins.lengthMs = value(1, 1, 10000);
  } else if (key == "drive") {
    ExpectWords(w, 2, line);
    ins.drive = value(1, 1, 20);
  } else if (key == "gain") {
    ExpectWords(w, 2, line);
    ins.gain = value(1, 0, 1);
  } else if (key == "volume") {
    ExpectWords(w, 2, line);
    ins.volume = ParseInt(w[1], line, 0, 64);
  } else if (key == "seed") {
    ExpectWords(w, 2, line);
    ins.seed = static_cast<uint32_t>(ParseInt(w[1], line, 1, 1 << 30));
  } else if (key == "detune") {
    ExpectWords(w, 2, line);
    ins.detuneCents = value(1, -100, 100);
  } else if (key == "sweep") {
    ExpectWords(w, 4, line);
    // The pitch glides only when both frequencies are non-zero, so they are set together and each
    // must be at least 1.
    ins.sweepFromHz = value(1, 1, 8000);
    ins.sweepToHz = value(2, 1, 8000);
    ins.sweepMs = value(3, 1, 10000);
  } else {
    throw ScoreError(line, "unknown instrument setting '" + key + "'");
  }
}

// "[" opens a group and "]*N" closes it N times over; both may touch cell tokens.
std::vector<Token> SplitGroups(const std::vector<Token>& raw) {
  // "[[C-4" gives "[", "[" and "C-4"; "E-4]*2]" gives "E-4", "]*2" and "]". Later steps can then
  // tell a piece's kind from its first character.
  std::vector<Token> split;
  for (const Token& t : raw) {
    std::string s = t.text;
    while (!s.empty() && s[0] == '[') {
      split.push_back({"[", t.line});
      s.erase(0, 1);
    }
    size_t close = s.find(']');
    // No cell is pushed when the word is brackets alone: close is 0 for "]*4", and s is empty
    // after a lone "[".
    if (close != 0 && !s.empty()) split.push_back({s.substr(0, close), t.line});
    if (close == std::string::npos) continue;
    std::string rest = s.substr(close);
    while (!rest.empty()) {
      if (rest[0] != ']') throw ScoreError(t.line, "bad group end in '" + t.text + "'");
      // A piece runs up to the next ']', so one word may close several groups, each with its own
      // shift and count.
      size_t next = rest.find(']', 1);
      split.push_back({rest.substr(0, next), t.line});
      rest = next == std::string::npos ? "" : rest.substr(next);
    }
  }
  return split;
}

// The defaults are those of a plain "]": no shift, played once.
struct GroupEnd {
  int shift = 0, count = 1;
};

// "]", "]*N", "]+T", "]-T" or "]+T*N": repeat N times, shifted by T semitones.
GroupEnd ParseGroupEnd(const Token& t) {
  GroupEnd end;
  std::string rest = t.text.substr(1);
  // For "]+12*2", rest is "+12*2": the part before the star gives shift 12, the part after it
  // count 2. Without a star, all of rest is the shift.
  size_t star = rest.find('*');
  std::string shiftText = rest.substr(0, star);
  if (!shiftText.empty()) {
    if (shiftText[0] != '+' && shiftText[0] != '-')
      throw ScoreError(t.line, "bad group end '" + t.text + "'");
    end.shift = ParseInt(shiftText.substr(1), t.line, 0, 48) * (shiftText[0] == '-' ? -1 : 1);
  }
  if (star != std::string::npos) end.count = ParseInt(rest.substr(star + 1), t.line, 1, 64);
  return end;
}

// Above this a track's rows are not counted further: a repeat of repeats
// could otherwise name more rows than a number holds.
constexpr int64_t kMaxCountedRows = int64_t{1} << 20;

// The cell text that a token stands for (its alias resolved) and how many
// rows it fills.
int Parser::CellRepeat(const Token& t, std::string& cellText) const {
  // With k as the alias of "C-1:kick", "k/v32*4" is cut at the slash, becomes "C-1:kick/v32*4" and
  // yields the text "C-1:kick/v32" with count 4. The lookup is made once: the alias text is not
  // itself searched for aliases.
  cellText = t.text;
  // An alias stands for a whole cell; what follows it (effects, repeat) is kept.
  size_t cut = cellText.find_first_of("/*");
  auto alias = aliases_.find(cellText.substr(0, cut));
  if (alias != aliases_.end())
    cellText = alias->second + (cut == std::string::npos ? "" : cellText.substr(cut));
  size_t star = cellText.rfind('*');
  if (star == std::string::npos) return 1;
  const int count = ParseInt(cellText.substr(star + 1), t.line, 1, 64);
  cellText.resize(star);
  return count;
}

std::vector<Token> Parser::ExpandGroups(const std::vector<Token>& raw) {
  const std::vector<Token> split = SplitGroups(raw);
  // The rows are counted before anything is repeated, so that a short score
  // of nested repeats never grows in memory: a track of 64 rows has no group
  // of more than 64 rows, and no more tokens than rows.
  std::vector<int64_t> rows(1, 0);
  std::vector<int> openLines;
  std::string cellText;
  // rows holds one running count for each open group, with the track's own at the bottom. A
  // group's end multiplies its count and adds it to the one around it: "[C-4 .*3]*16" counts 1 + 3
  // = 4 rows, and times 16 makes 64.
  for (const Token& t : split) {
    if (t.text == "[") {
      rows.push_back(0);
      openLines.push_back(t.line);
    } else if (t.text[0] == ']') {
      // Only the track's own count is left, so there is no group to close, and popping it would
      // leave rows empty.
      if (rows.size() == 1) throw ScoreError(t.line, "']' without '['");
      const int64_t group = rows.back() * ParseGroupEnd(t).count;
      rows.pop_back();
      openLines.pop_back();
      // Capped at each step: at most 1048576 rows times a count of up to 64 stays far within
      // int64_t, however deep the groups nest.
      rows.back() = std::min(rows.back() + group, kMaxCountedRows);
    } else {
      rows.back() = std::min<int64_t>(rows.back() + CellRepeat(t, cellText), kMaxCountedRows);
    }
  }
  if (rows.size() != 1) throw ScoreError(openLines.back(), "'[' without ']'");
  // PatternLine reads a track's cells by row number without checking their count, so a track must
  // have exactly 64. The fault names the track's opening line, since no single token is to blame.
  if (rows[0] != kRowsPerPattern) {
    throw ScoreError(blockLine_, "track '" + trackName_ + "' has " +
                                     (rows[0] >= kMaxCountedRows ? "more than " : "") +
                                     std::to_string(rows[0]) + " rows; a pattern has 64");
  }
  // The second pass uses the same stack shape, now holding tokens: a closed group is shifted, then
  // appended N times to the list around it. The first pass has shown that the brackets pair up, so
  // a pop here finds an open group.
  std::vector<std::vector<Token>> stack(1);
  for (const Token& t : split) {
    if (t.text == "[") {
      stack.emplace_back();
    } else if (t.text[0] == ']') {
      const GroupEnd end = ParseGroupEnd(t);
      std::vector<Token> group = std::move(stack.back());
      stack.pop_back();
      // Shifts of nested groups add up: the note in "[[C-4]+5]+7" ends with transpose 12. Only the
      // number is kept here; FinishTrack moves the note once its text is parsed.
      for (Token& g : group) g.transpose += end.shift;
      for (int k = 0; k < end.count; ++k) stack.back().insert(stack.back().end(), group.begin(), group.end());
    } else {
      stack.back().push_back(t);
    }
  }
  return stack[0];
}

void Parser::FinishTrack() {
  Track track;
  std::string text;
  for (const Token& t : ExpandGroups(trackTokens_)) {
    // ExpandGroups repeats whole tokens and leaves a cell's own "*N" in its text. That repeat is
    // unrolled here, with one parse serving for all its rows.
    const int count = CellRepeat(t, text);
    Cell cell = ParseCell(text, t.line);
    if (!Transpose(cell, t.transpose))
      throw ScoreError(t.line, "transposing '" + t.text + "' leaves octaves 0 to 7");
    track.cells.insert(track.cells.end(), count, cell);
  }
  // Stored only when complete, so a pattern finds either all 64 cells or no track at all.
  tracks_[trackName_] = std::move(track);
  block_ = Block::None;
}

Cell Parser::ParseCell(const std::string& token, int line) {
  Cell cell;
  size_t slash = token.find('/');
  // "C#4:lead/v32/a06" splits into the note "C#4", the instrument "lead" and the effects "v32" and
  // "a06". Without a slash, substr takes the whole token.
  std::string head = token.substr(0, slash);
  std::string note = head;
  std::string instrument;
  size_t colon = head.find(':');
  if (colon != std::string::npos) {
    note = head.substr(0, colon);
    instrument = head.substr(colon + 1);
  }
  // A rest leaves the cell empty but may still carry effects, as in "./v32".
  if (note == ".") {
    if (!instrument.empty()) throw ScoreError(line, "instrument without a note in '" + token + "'");
  } else if (note == "^") {
    // There is no key-off in this format; a cut on the row's first tick silences the channel.
    if (!instrument.empty()) throw ScoreError(line, "instrument without a note in '" + token + "'");
    // The cut takes the cell's one effect place, so "^" can be followed by a volume but not by
    // another effect.
    cell.hasEffect = true;
    cell.effect = {0x0E, 0xC0};
  } else {
    // Semitones above C, indexed by the letter's distance from A: 'C' is entry 2 with value 0, and
    // "A#" gives 9 + 1 = 10.
    static const int kSemitone[7] = {9, 11, 0, 2, 4, 5, 7};  // A..G
    bool ok = note.size() == 3 && note[0] >= 'A' && note[0] <= 'G' && (note[1] == '-' || note[1] == '#') &&
              note[2] >= '0' && note[2] <= '7';
    // E and B take no sharp: B with one would be semitone 12, outside the 0 to 11 of a cell.
    if (ok && note[1] == '#' && (note[0] == 'E' || note[0] == 'B')) ok = false;
    if (!ok) throw ScoreError(line, "bad note '" + note + "'");
    cell.hasNote = true;
    cell.semitone = static_cast<uint8_t>(kSemitone[note[0] - 'A'] + (note[1] == '#' ? 1 : 0));
    cell.octave = static_cast<uint8_t>(note[2] - '0');
    int ins = trackDefaultInstrument_;
    // Tests for the colon, not for a name after it, so "C-4:" is looked up as written and does not
    // quietly get the track's default.
    if (colon != std::string::npos) {
      auto it = instrumentIndex_.find(instrument);
      if (it == instrumentIndex_.end()) throw ScoreError(line, "unknown instrument '" + instrument + "'");
      ins = it->second;
    }
    // Reached with 0 when neither the note nor the track line names an instrument.
    if (ins == 0) throw ScoreError(line, "note '" + note + "' has no instrument");
    cell.instrument = static_cast<uint8_t>(ins);
  }
  while (slash != std::string::npos) {
    size_t next = token.find('/', slash + 1);
    ApplyEffect(cell,
                token.substr(slash + 1, next == std::string::npos ? std::string::npos : next - slash - 1),
                token, line);
    slash = next;
  }
  return cell;
}

void Parser::ApplyEffect(Cell& cell, const std::string& effect, const std::string& token, int line) {
  if (effect.empty()) throw ScoreError(line, "empty effect in '" + token + "'");
  char kind = effect[0];
  std::string arg = effect.substr(1);
  // Volume has a field of its own in Cell, so a cell can hold one volume and one other effect, in
  // either order.
  if (kind == 'v') {
    if (cell.hasVolume) throw ScoreError(line, "two volumes in '" + token + "'");
    cell.hasVolume = true;
    cell.volume = static_cast<uint8_t>(ParseInt(arg, line, 0, 64));
    return;
  }
  if (cell.hasEffect) throw ScoreError(line, "more than one effect in '" + token + "'");
  Effect e;
  // Only forms that S3M-style and ProTracker-style players read alike are
  // accepted: no zero parameters (effect memory differs), no fine slides.
  auto nonZero = [&](int v) {
    if (v == 0) throw ScoreError(line, "effect in '" + token + "' needs a non-zero parameter");
    return static_cast<uint8_t>(v);
  };
  switch (kind) {
    case 'a': e = {0x10, nonZero(ParseHex(arg, token, line, 2))}; break;
    case 's': {
      int p = ParseHex(arg, token, line, 2);
      // One of the two digits must be zero, and only one: 40 and 04 pass, 00 and 44 do not.
      if (p == 0 || ((p & 0xF0) && (p & 0x0F)))
        throw ScoreError(line, "volume slide in '" + token + "' must be x0 or 0y");
      e = {0x0A, static_cast<uint8_t>(p)};
      break;
    }
    // k3 gives the parameter C3; k0 gives the same bytes as "^".
    case 'k': e = {0x0E, static_cast<uint8_t>(0xC0 | ParseHex(arg, token, line, 1))}; break;
    case 'h': {
      int p = ParseHex(arg, token, line, 2);
      // Here both digits must be non-zero: 47 passes, 40 and 07 do not.
      if (!(p & 0xF0) || !(p & 0x0F))
        throw ScoreError(line, "vibrato in '" + token + "' needs speed and depth");
      e = {0x04, static_cast<uint8_t>(p)};
      break;
    }
    case 'u':
    case 'd': {
      int p = nonZero(ParseHex(arg, token, line, 2));
      // S3M-style players take E0 and above as fine slides, which are not accepted here.
      if (p >= 0xE0) throw ScoreError(line, "portamento in '" + token + "' must be below E0");
      e = {static_cast<uint8_t>(kind == 'u' ? 0x01 : 0x02), static_cast<uint8_t>(p)};
      break;
    }
    case 'g': e = {0x03, nonZero(ParseHex(arg, token, line, 2))}; break;
    case 'f': {
      int p = ParseHex(arg, token, line, 2);
      // ProTracker-style players read 20h and above as a tempo.
      if (p < 1 || p > 0x1F) throw ScoreError(line, "speed in '" + token + "' must be 01 to 1F");
      e = {0x0F, static_cast<uint8_t>(p)};
      break;
    }
    case 't': {
      int p = ParseHex(arg, token, line, 2);
      // Speed and tempo have command numbers of their own, and their ranges do not overlap: 01 to
      // 1F for 'f', 20 to FF for 't'.
      if (p < 0x20) throw ScoreError(line, "tempo in '" + token + "' must be 20 to FF");
      e = {0x1F, static_cast<uint8_t>(p)};
      break;
    }
    case 'b':
      // Rows below 10 read the same as decimal and as BCD, which players disagree on.
      e = {0x0D, static_cast<uint8_t>(ParseInt(arg, line, 0, 9))};
      break;
    default: throw ScoreError(line, "unknown effect '" + effect + "' in '" + token + "'");
  }
  cell.hasEffect = true;
  cell.effect = e;
}

void Parser::PatternLine(const std::vector<std::string>& w, int line) {
  if (!panSet_) throw ScoreError(line, "'pan' must come before the first pattern");
  if (w.size() < 2 || !IsName(w[1])) throw ScoreError(line, "'pattern' needs a name");
  if (patternIndex_.count(w[1])) throw ScoreError(line, "pattern '" + w[1] + "' defined twice");
  size_t channels = song_.pan.size();
  // The first two words are the keyword and the name; each word after them fills one channel, in
  // the order of the pan line.
  if (w.size() - 2 != channels) {
    throw ScoreError(line, "pattern '" + w[1] + "' names " + std::to_string(w.size() - 2) + " tracks for " +
                               std::to_string(channels) + " channels");
  }
  if (song_.patterns.size() >= 256) throw ScoreError(line, "more than 256 patterns");
  Pattern pat;
  pat.name = w[1];
  // All cells start empty, so a channel given as "-" and the rows before a delay need no further
  // work.
  pat.cells.assign(kRowsPerPattern, std::vector<Cell>(channels));
  for (size_t ch = 0; ch < channels; ++ch) {
    const std::string& word = w[ch + 2];
    if (word == "-") continue;
    // TRACK, then any of +T / -T (semitones), >D (rows later), @V (volume),
    // :INSTRUMENT (for every note).
    size_t cut = word.find_first_of("+->@:");
    const std::string ref = word.substr(0, cut);
    // A volume of -1 and an instrument of 0 mean not given; volume 0 is a real value that silences
    // the track's notes.
    int transpose = 0, delay = 0, volume = -1, instrument = 0;
    // "bass+12>4@48" gives ref "bass", transpose 12, delay 4 and volume 48. A kind given twice
    // keeps its last value, and since + and - set the same variable, "+12-5" means -5.
    while (cut != std::string::npos) {
      size_t next = word.find_first_of("+->@:", cut + 1);
      const std::string value =
          word.substr(cut + 1, next == std::string::npos ? std::string::npos : next - cut - 1);
      switch (word[cut]) {
        case '+': transpose = ParseInt(value, line, 0, 48); break;
        case '-': transpose = -ParseInt(value, line, 0, 48); break;
        case '>': delay = ParseInt(value, line, 0, kRowsPerPattern - 1); break;
        case '@': volume = ParseInt(value, line, 0, 64); break;
        case ':': {
          auto it = instrumentIndex_.find(value);
          if (it == instrumentIndex_.end()) throw ScoreError(line, "unknown instrument '" + value + "'");
          instrument = it->second;
          break;
        }
      }
      cut = next;
    }
    auto it = tracks_.find(ref);
    if (it == tracks_.end()) throw ScoreError(line, "unknown track '" + ref + "'");
    // A delayed track loses its last rows; nothing carries over into the next pattern.
    for (int row = delay; row < kRowsPerPattern; ++row) {
      // With delay 4, row 4 takes the track's cell 0 and row 63 its cell 59. The cell is a copy,
      // so other patterns still get the track as it was written.
      Cell c = it->second.cells[row - delay];
      // This shift comes on top of those of the track's groups, whose results FinishTrack has
      // already held to octaves 0 to 7.
      if (!Transpose(c, transpose))
        throw ScoreError(line, "transposing track '" + ref + "' leaves octaves 0 to 7");
      if (c.hasNote && instrument) c.instrument = static_cast<uint8_t>(instrument);
      if (volume >= 0) {
        // Cell volumes are scaled; notes without one get the track's volume.
        if (c.hasVolume) {
          // Adding 32 rounds to the nearest: 33 at @48 is 33 * 48 / 64 = 24.75 and becomes 25.
          // With both values at most 64, the result is too.
          c.volume = static_cast<uint8_t>((c.volume * volume + 32) / 64);
        } else if (c.hasNote) {
          c.hasVolume = true;
          c.volume = static_cast<uint8_t>(volume);
        }
      }
      pat.cells[row][ch] = c;
    }
  }
  // The size before the push is the new pattern's 0-based number.
  patternIndex_[pat.name] = static_cast<int>(song_.patterns.size());
  song_.patterns.push_back(std::move(pat));
}

void Parser::FinalChecks(int lastLine) {
  if (!panSet_) throw ScoreError(lastLine, "the score has no 'pan' line, so no channels");
  if (song_.instruments.empty()) throw ScoreError(lastLine, "the score has no instrument");
  if (pendingOrders_.empty()) throw ScoreError(lastLine, "the score has no 'order'");
  for (const auto& [name, line] : pendingOrders_) {
    auto it = patternIndex_.find(name);
    if (it == patternIndex_.end()) throw ScoreError(line, "unknown pattern '" + name + "'");
    // PatternLine stops at 256 patterns, so the index fits in a byte.
    song_.orders.push_back(static_cast<uint8_t>(it->second));
  }
  // Runs before the channel check because it may put a new pattern in the order and adds an event
  // of its own; the check must see both.
  if (!restart_.empty()) Restart();
  // Players that count channels from the events must find every channel of the pan map.
  std::vector<bool> used(song_.pan.size(), false);
  for (uint8_t p : song_.orders) {
    for (const auto& row : song_.patterns[p].cells) {
      for (size_t ch = 0; ch < row.size(); ++ch) {
        if (row[ch].hasNote || row[ch].hasEffect || row[ch].hasVolume) used[ch] = true;
      }
    }
  }
  for (size_t ch = 0; ch < used.size(); ++ch) {
    if (!used[ch])
      throw ScoreError(panLine_, "channel " + std::to_string(ch) + " has no event in the played patterns");
  }
}

// The song goes on at the first order that plays the restart pattern: a
// position jump in the last row of the last order. Players differ in where
// they loop a song without one (libxmp honours no restart position of a GDM
// file), but both follow a jump. The last order gets a pattern of its own
// when others play the same one, so that only its last pass jumps.
void Parser::Restart() {
  auto it = patternIndex_.find(restart_);
  if (it == patternIndex_.end()) throw ScoreError(restartLine_, "unknown pattern '" + restart_ + "'");
  const auto first = std::find(song_.orders.begin(), song_.orders.end(), it->second);
  if (first == song_.orders.end())
    throw ScoreError(restartLine_, "pattern '" + restart_ + "' is not in the order");
  // The jump takes a position in the order, not a pattern number. It is found before the last
  // order changes below.
  const auto target = static_cast<uint8_t>(first - song_.orders.begin());
  // A reference, so that the assignment below changes the order list itself.
  uint8_t& last = song_.orders.back();
  if (std::count(song_.orders.begin(), song_.orders.end(), last) > 1) {
    if (song_.patterns.size() >= 256) throw ScoreError(restartLine_, "more than 256 patterns");
    Pattern copy = song_.patterns[last];
    copy.name += "~restart";
    song_.patterns.push_back(std::move(copy));
    // Orders 0 1 1 become 0 1 2, with pattern 2 the copy of 1: the jump written into the copy
    // leaves the earlier pass of pattern 1 alone.
    last = static_cast<uint8_t>(song_.patterns.size() - 1);
  }
  // Looks for the command that 'b' writes: with it in the pattern, play could move on without
  // reaching the jump.
  for (const auto& row : song_.patterns[last].cells)
    for (const Cell& c : row)
      if (c.hasEffect && c.effect.command == 0x0D)
        throw ScoreError(restartLine_,
                         "the last pattern breaks off before its last row, where the restart goes");
  for (Cell& c : song_.patterns[last].cells[kRowsPerPattern - 1]) {
    // A volume in the cell is no obstacle, since the module can store a volume beside an effect.
    if (c.hasEffect) continue;
    c.hasEffect = true;
    c.effect = {0x0B, target};
    return;
  }
  throw ScoreError(restartLine_, "the last row of the last pattern has no channel free for the restart");
}

}  // namespace

// A fresh Parser for each call, so no names or settings carry over from one score to the next.
Song ParseScore(std::string_view text) { return Parser().Run(text); }

}  // namespace compose
