/*
 * Holds KeyDecoder to tables of byte reads and the keys they must give, for a terminal and for a
 * pipe. Bytes go in through Feed in whatever pieces the reads bring, and keys come out through
 * HasKey and TakeKey; a terminal's unfinished sequence stays pending until more bytes, the short
 * wait or the end settles it. A cursor report that was asked for leaves through TakeCursorReport
 * and not as a key. The tests pass strings directly, so no terminal or clock is involved.
 */
#include "services/console/key_decoder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/key_printing.h"

namespace deadkeys {
namespace {

using Source = KeyDecoder::Source;

// Markers among the reads: the short wait ran out, or the input ended.
const std::string kWait = "<wait>";
const std::string kEnd = "<end>";

// B(0) is also what the tables expect for input that has no key of its own, such as F5 or a
// malformed character: one such key for the whole sequence, not one per byte.
Key B(int byte) { return Key{Key::kByte, static_cast<std::uint8_t>(byte)}; }
const Key kEnter{Key::kEnter, 0};
const Key kEraseLast{Key::kEraseLast, 0};
const Key kEraseAll{Key::kEraseAll, 0};
const Key kEndOfInput{Key::kEndOfInput, 0};
const Key kReadFailed{Key::kReadFailed, 0};

// Plays the reads in order and takes the keys after each one, so a key that is held back shows up
// only once a later read or marker settles it.
std::vector<Key> Decode(Source source, const std::vector<std::string>& reads) {
  KeyDecoder decoder(source);
  std::vector<Key> keys;
  for (const std::string& read : reads) {
    if (read == kWait) {
      decoder.NoMoreBytesWithinWait();
    } else if (read == kEnd) {
      decoder.EndOfInput();
    } else {
      decoder.Feed(read);
    }
    while (decoder.HasKey()) {
      keys.push_back(decoder.TakeKey());
      // The end is told again for every later key, so HasKey stays true and the loop would not
      // finish without this.
      if (keys.back() == kEndOfInput || keys.back() == kReadFailed) break;
    }
  }
  return keys;
}

struct Case {
  const char* what;
  std::vector<std::string> reads;
  std::vector<Key> keys;
};

TEST(KeyDecoderTest, TerminalBytesBecomeKeys) {
  // Characters are decoded from UTF-8 and then given as a single byte: C3 AD is U+00ED and comes
  // out as A1. E0 80 A1 would decode to 0x21, but as an overlong form it must not become '!'. When
  // a sequence is cut short, the byte that cut it is still a key: C3 followed by '(' gives B(0)
  // and then '('.
  const Case cases[] = {
      {"CR", {"\r"}, {kEnter}},
      {"Ctrl-J is a key, not Enter", {"\n2\r"}, {B(0x0A), B('2'), kEnter}},
      {"Delete byte", {"\x7f"}, {kEraseLast}},
      {"Backspace byte", {"\x08"}, {kEraseLast}},
      {"Left arrow", {"\x1b[D"}, {kEraseLast}},
      {"Left arrow, application mode", {"\x1bOD"}, {kEraseLast}},
      {"lone Esc", {"\x1b", kWait}, {kEraseAll}},
      {"Esc twice", {"\x1b\x1b", kWait}, {kEraseAll, kEraseAll}},
      {"Ctrl-Up", {"\x1b[1;5A"}, {B(0)}},
      {"Ctrl-Left is no erase", {"\x1b[1;5D"}, {B(0)}},
      {"F1", {"\x1bOP"}, {B(0)}},
      {"F5", {"\x1b[15~"}, {B(0)}},
      {"F1 of the Linux console", {"\x1b[[A"}, {B(0)}},
      {"Alt-x", {"\x1bx"}, {B(0)}},
      {"Alt with a non-ASCII letter", {"\x1b\xc3\xad"}, {B(0)}},
      {"i acute", {"\xc3\xad"}, {B(0xA1)}},
      {"n tilde and a box corner", {"\xc3\xb1\xe2\x94\x8c"}, {B(0xA4), B(0xDA)}},
      {"euro has no byte", {"\xe2\x82\xac"}, {B(0)}},
      {"lead byte cut short", {"\xc3("}, {B(0), B('(')}},
      {"stray continuation byte", {"\xad"}, {B(0)}},
      {"overlong encoding", {"\xe0\x80\xa1"}, {B(0)}},
      {"surrogate", {"\xed\xa0\x80"}, {B(0)}},
      {"Ctrl-C", {"\x03"}, {B(3)}},
      {"typed ahead", {"12\r"}, {B('1'), B('2'), kEnter}},
      {"sequence cut by a control byte", {"\x1b[1\r"}, {B(0), kEnter}},
      {"unfinished sequence when the wait ran out", {"\x1b[1", kWait}, {B(0)}},
      {"unfinished character when the wait ran out", {"\xe2\x82", kWait}, {B(0)}},
      {"wait with nothing pending", {"a", kWait}, {B('a')}},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(Source::kTerminal, c.reads), c.keys) << c.what;
}

// No wait marker stands between these reads, so the decoder has to keep the unfinished bytes from
// one Feed to the next. In "~x" the first byte ends the function key and the second is a key of
// its own.
TEST(KeyDecoderTest, SequencesSplitAcrossReadsAreJoined) {
  const Case cases[] = {
      {"Left arrow", {"\x1b", "[", "D"}, {kEraseLast}},
      {"function key", {"\x1b[1", "5", "~x"}, {B(0), B('x')}},
      {"UTF-8", {"\xc3", "\xad"}, {B(0xA1)}},
      {"three-byte UTF-8", {"\xe2", "\x94", "\x8c"}, {B(0xDA)}},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(Source::kTerminal, c.reads), c.keys) << c.what;
}

// The answer depends on the pending bytes alone: the 'a' is never taken here, yet a key ready in
// the queue asks for no wait. An Esc does, since it may be a key or the start of a sequence.
TEST(KeyDecoderTest, OnlyAnUnfinishedSequenceAsksForTheShortWait) {
  KeyDecoder decoder(Source::kTerminal);
  decoder.Feed("a");
  EXPECT_FALSE(decoder.AwaitsMoreBytes());
  decoder.Feed("\x1b");
  EXPECT_TRUE(decoder.AwaitsMoreBytes());
  decoder.Feed("[");
  EXPECT_TRUE(decoder.AwaitsMoreBytes());
  decoder.Feed("D");
  EXPECT_FALSE(decoder.AwaitsMoreBytes());
  decoder.Feed("\xc3");
  EXPECT_TRUE(decoder.AwaitsMoreBytes());
}

TEST(KeyDecoderTest, PipeBytesAreKeysAndLineEndsAreEnter) {
  // A line feed right after a carriage return belongs to it, even when it arrives in the next
  // read, so the decoder has to remember the CR between reads. In the other order each counts. Esc
  // is a key at once on a pipe, with no wait.
  const Case cases[] = {
      {"LF", {"1\n"}, {B('1'), kEnter}},
      {"CR", {"1\r"}, {B('1'), kEnter}},
      {"CR LF is one Enter", {"1\r\n2\r\n"}, {B('1'), kEnter, B('2'), kEnter}},
      {"CR LF split across reads", {"1\r", "\n2"}, {B('1'), kEnter, B('2')}},
      {"two CRs are two Enters", {"\r\r"}, {kEnter, kEnter}},
      {"empty lines", {"\n\n"}, {kEnter, kEnter}},
      {"LF CR is two Enters", {"\n\r"}, {kEnter, kEnter}},
      {"erasing bytes", {"\x08\x7f\x1b"}, {kEraseLast, kEraseLast, kEraseAll}},
      {"no escape sequences", {"\x1b[D"}, {kEraseAll, B('['), B('D')}},
      {"bytes are not decoded", {"\xc3\xad"}, {B(0xC3), B(0xAD)}},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(Source::kPipe, c.reads), c.keys) << c.what;
}

TEST(KeyDecoderTest, TheEndOrAFailedReadLastsForEveryLaterKey) {
  for (Source source : {Source::kTerminal, Source::kPipe}) {
    for (Key end : {kEndOfInput, kReadFailed}) {
      KeyDecoder decoder(source);
      // On a terminal the Esc is still pending when the end comes, and the end must settle it as
      // kEraseAll rather than lose it.
      decoder.Feed("1\x1b");
      if (end == kEndOfInput) {
        decoder.EndOfInput();
      } else {
        decoder.ReadFailed();
      }
      decoder.Feed("2\r");  // nothing comes after the end
      std::vector<Key> keys;
      // Five keys are taken though only two were typed: the end must fill the other three places,
      // and HasKey must hold each time.
      for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(decoder.HasKey());
        keys.push_back(decoder.TakeKey());
      }
      EXPECT_EQ(keys, (std::vector<Key>{B('1'), kEraseAll, end, end, end}));
      EXPECT_FALSE(decoder.AwaitsMoreBytes());
      EXPECT_TRUE(decoder.Ended());
    }
  }
}

TEST(KeyDecoderTest, TheAwaitedCursorReportIsKeptAndEveryOtherByteStaysAKey) {
  struct ReportCase {
    const char* what;
    bool expecting;
    std::vector<std::string> reads;
    std::vector<Key> keys;
    std::optional<CursorReport> report;
  } cases[] = {
      {"the answer alone", true, {"\x1b[5;4R"}, {}, CursorReport{5, 4}},
      {"keys typed before and after it",
       true,
       {"1\r\x1b[12;80R2"},
       {B('1'), kEnter, B('2')},
       CursorReport{12, 80}},
      {"split across reads", true, {"\x1b", "[3", ";1", "7R"}, {}, CursorReport{3, 17}},
      {"after a lone Esc", true, {"\x1b\x1b[1;1R"}, {kEraseAll}, CursorReport{1, 1}},
      {"only the first is the answer", true, {"\x1b[1;2R\x1b[1;3R"}, {B(0)}, CursorReport{1, 2}},
      {"not asked: a key like Shift-F3", false, {"\x1b[1;2R"}, {B(0)}, std::nullopt},
      {"no column", true, {"\x1b[5R"}, {B(0)}, std::nullopt},
      {"a zero row", true, {"\x1b[0;4R"}, {B(0)}, std::nullopt},
      {"a private marker", true, {"\x1b[?5;4R"}, {B(0)}, std::nullopt},
      {"too long to be one", true, {"\x1b[1;1234567890123R"}, {B(0)}, std::nullopt},
      {"another final byte", true, {"\x1b[5;4H"}, {B(0)}, std::nullopt},
  };
  // A report is Esc, "[", row, ";", column, "R", so "\x1b[12;80R" gives row 12 and column 80.
  // Whatever does not fit that form, or comes when none is expected, falls back to the single B(0)
  // of an unknown sequence.
  for (const ReportCase& c : cases) {
    KeyDecoder decoder(Source::kTerminal);
    // This has to come before the bytes are fed, because the decoder decides between report and
    // key as it reads them.
    if (c.expecting) decoder.ExpectCursorReport();
    std::vector<Key> keys;
    for (const std::string& read : c.reads) {
      decoder.Feed(read);
      while (decoder.HasKey()) keys.push_back(decoder.TakeKey());
    }
    EXPECT_EQ(keys, c.keys) << c.what;
    // Taking the report also clears it, which the next check relies on; where none came the result
    // is nullopt.
    EXPECT_EQ(decoder.TakeCursorReport(), c.report) << c.what;
    EXPECT_FALSE(decoder.HasCursorReport()) << c.what << ": taken once";
  }
}

}  // namespace
}  // namespace deadkeys
