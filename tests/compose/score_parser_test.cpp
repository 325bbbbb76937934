// What the score's shorthands stand for, cell by cell.
#include <gtest/gtest.h>

#include <string>

#include "score_parser.h"

namespace {

compose::Song Parse(const std::string& tracks, const std::string& pattern) {
  return compose::ParseScore("pan 7 8\ninstrument beep\n  decay 50\nend\ninstrument boop\n  decay 50\nend\n" +
                             tracks + "pattern p " + pattern + "\norder p\n");
}

int NoteNumber(const compose::Cell& c) { return c.octave * 12 + c.semitone; }

TEST(ScoreShorthand, GroupsRepeatAndTransposeTheirNotes) {
  auto song = Parse("track a beep\n  [C-4 . [E-4 .]+2*3]-12*8\nend\ntrack b beep\n  .*63 B-7\nend\n", "a b");
  const auto& rows = song.patterns[0].cells;
  for (int group = 0; group < 8; ++group) {
    EXPECT_EQ(NoteNumber(rows[group * 8][0]), 3 * 12 + 0);
    for (int k = 1; k <= 3; ++k)
      EXPECT_EQ(NoteNumber(rows[group * 8 + 2 * k][0]), 3 * 12 + 6);  // E-4, +2, -12
    EXPECT_FALSE(rows[group * 8 + 1][0].hasNote);
  }
  EXPECT_EQ(NoteNumber(rows[63][1]), 7 * 12 + 11);
}

TEST(ScoreShorthand, AnAliasKeepsTheEffectsWrittenAfterIt) {
  auto song = Parse("let X D#5:boop/v30\ntrack a beep\n  X/a37 X*62 .\nend\ntrack b\n  .*63 ^\nend\n", "a b");
  const auto& rows = song.patterns[0].cells;
  const compose::Cell& first = rows[0][0];
  EXPECT_EQ(first.instrument, 2);
  EXPECT_EQ(NoteNumber(first), 5 * 12 + 3);
  EXPECT_TRUE(first.hasVolume);
  EXPECT_EQ(first.volume, 30);
  ASSERT_TRUE(first.hasEffect);
  EXPECT_EQ(first.effect.command, 0x10);
  EXPECT_EQ(first.effect.param, 0x37);
  EXPECT_FALSE(rows[1][0].hasEffect);
  EXPECT_TRUE(rows[62][0].hasNote);
  EXPECT_FALSE(rows[63][0].hasNote);
  // "^" is a cut on the row's first tick.
  ASSERT_TRUE(rows[63][1].hasEffect);
  EXPECT_EQ(rows[63][1].effect.command, 0x0E);
  EXPECT_EQ(rows[63][1].effect.param, 0xC0);
}

TEST(ScoreShorthand, ADelayedQuieterTrackIsAnEcho) {
  auto song = Parse("track a beep\n  C-4 E-4/v40 .*61 G-4\nend\n", "a a>2@32-12:boop");
  const auto& rows = song.patterns[0].cells;
  EXPECT_FALSE(rows[0][1].hasNote);
  EXPECT_FALSE(rows[1][1].hasNote);
  ASSERT_TRUE(rows[2][1].hasNote);
  EXPECT_EQ(NoteNumber(rows[2][1]), 3 * 12);
  EXPECT_EQ(rows[2][1].instrument, 2);
  EXPECT_EQ(rows[2][1].volume, 32);    // a note without a volume gets the track's
  EXPECT_EQ(rows[3][1].volume, 20);    // a note's own volume is scaled: 40 * 32 / 64
  EXPECT_FALSE(rows[63][1].hasNote);   // the last rows fall off the end
  EXPECT_FALSE(rows[2][0].hasVolume);  // the original is untouched
}

TEST(ScoreShorthand, AnInstrumentLikeAnotherStartsFromItsSettings) {
  auto song = compose::ParseScore(
      "pan 7\ninstrument lead\n  wave saw\n  bright 0.5\n  volume 40\nend\n"
      "instrument echo like lead\n  detune 10\n  volume 12\nend\n"
      "track a lead\n  C-4 .*63\nend\npattern p a\norder p\n");
  ASSERT_EQ(song.instruments.size(), 2u);
  const compose::Instrument& echo = song.instruments[1];
  EXPECT_EQ(echo.name, "echo");
  EXPECT_EQ(echo.wave, compose::Wave::Saw);
  EXPECT_EQ(echo.bright, 0.5);
  EXPECT_EQ(echo.volume, 12);
  EXPECT_EQ(echo.detuneCents, 10);
  EXPECT_EQ(song.instruments[0].detuneCents, 0);
}

TEST(ScoreShorthand, OrdersRepeatAndMayNameLaterPatterns) {
  auto song = compose::ParseScore(
      "pan 7\ninstrument beep\n  decay 50\nend\ntrack a beep\n  C-4 .*63\nend\norder q p*3 q\n"
      "pattern p a\npattern q a\n");
  EXPECT_EQ(song.orders, (std::vector<uint8_t>{1, 0, 0, 0, 1}));
}

// The song goes on at the restart pattern's first order: the last order ends
// with a position jump there, on its own copy of a pattern that plays before.
TEST(ScoreShorthand, RestartJumpsFromTheLastRowToThePatternsFirstOrder) {
  auto song = compose::ParseScore(
      "pan 7 8\ninstrument beep\n  decay 50\nend\ntrack a beep\n  C-4 .*62 ./a37\nend\n"
      "track b beep\n  E-4 .*63\nend\npattern intro a b\npattern main a b\norder intro main main\n"
      "restart main\n");
  ASSERT_EQ(song.patterns.size(), 3u);
  EXPECT_EQ(song.orders, (std::vector<uint8_t>{0, 1, 2}));
  const auto& last = song.patterns[2].cells[63];
  ASSERT_TRUE(last[1].hasEffect);  // channel 0 holds an arpeggio in that row
  EXPECT_EQ(last[1].effect.command, 0x0B);
  EXPECT_EQ(last[1].effect.param, 1);
  EXPECT_EQ(last[0].effect.command, 0x10);
  // The first pass through the pattern plays on without a jump.
  EXPECT_EQ(song.patterns[1].cells[63][1].hasEffect, false);
}

}  // namespace
