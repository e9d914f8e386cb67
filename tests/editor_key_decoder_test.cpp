/*
 * Turns raw terminal bytes into editor keys through EditorKeyDecoder and compares the result with
 * the keys expected. Decode plays a list of reads into one fresh decoder, so undecided bytes carry
 * over between the reads of a case but not between cases. The second test drives a decoder by hand
 * to see where a resize and the end of input land among the typed keys.
 */
#include "services/console/editor_key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/key_printing.h"

namespace deadkeys {
namespace {

// Marks, in a case's reads, the moment the wait for more bytes runs out. It is compared by value,
// so no case can feed this text as input.
const std::string kWait = "<wait>";

EditorKey K(EditorKey::Kind kind) { return EditorKey{kind, 0}; }
EditorKey C(char32_t character) { return EditorKey{EditorKey::kCharacter, character}; }

// Keys are drained after each read. Bytes still undecided after the last one yield nothing, which
// is why cases that end in a bare Esc or a cut sequence add kWait.
std::vector<EditorKey> Decode(const std::vector<std::string>& reads) {
  EditorKeyDecoder decoder;
  std::vector<EditorKey> keys;
  for (const std::string& read : reads) {
    if (read == kWait) {
      decoder.NoMoreBytesWithinWait();
    } else {
      decoder.Feed(read);
    }
    while (decoder.HasKey()) keys.push_back(decoder.TakeKey());
  }
  return keys;
}

// Bytes that form no editor key still give one kOther for the whole unit: Esc with a letter is one
// key, not Escape and a character. After the broken lead byte C3 the '(' survives as a character.
TEST(EditorKeyDecoderTest, TerminalBytesBecomeTheEditorsKeys) {
  struct Case {
    const char* what;
    std::vector<std::string> reads;
    std::vector<EditorKey> keys;
  } cases[] = {
      {"arrows",
       {"\x1b[D\x1b[C\x1b[A\x1b[B"},
       {K(EditorKey::kLeft), K(EditorKey::kRight), K(EditorKey::kUp), K(EditorKey::kDown)}},
      {"arrows, application mode", {"\x1bOD\x1bOC"}, {K(EditorKey::kLeft), K(EditorKey::kRight)}},
      {"Ctrl-Right is still Right", {"\x1b[1;5C"}, {K(EditorKey::kRight)}},
      {"Tab and Shift-Tab", {"\t\x1b[Z"}, {K(EditorKey::kTab), K(EditorKey::kBackTab)}},
      {"Insert and Delete", {"\x1b[2~\x1b[3~"}, {K(EditorKey::kInsert), K(EditorKey::kDelete)}},
      {"Shift-Delete is Delete", {"\x1b[3;2~"}, {K(EditorKey::kDelete)}},
      {"the control keys",
       {"\x1a\x19\x13"},
       {K(EditorKey::kUndo), K(EditorKey::kRedo), K(EditorKey::kSave)}},
      {"Enter and Backspace",
       {"\r\x7f\x08"},
       {K(EditorKey::kEnter), K(EditorKey::kBackspace), K(EditorKey::kBackspace)}},
      {"Ctrl-J and Ctrl-C are no keys of the editor",
       {"\n\x03"},
       {K(EditorKey::kOther), K(EditorKey::kOther)}},
      {"a lone Esc after the short wait", {"\x1b", kWait}, {K(EditorKey::kEscape)}},
      {"Esc twice", {"\x1b\x1b", kWait}, {K(EditorKey::kEscape), K(EditorKey::kEscape)}},
      {"Esc then a sequence", {"\x1b\x1b[C"}, {K(EditorKey::kEscape), K(EditorKey::kRight)}},
      {"ASCII and UTF-8 characters",
       {"X c\xc3\xa7\xe2\x82\xac"},
       {C('X'), C(' '), C('c'), C(U'\u00E7'), C(U'\u20AC')}},
      {"a character split across reads", {"\xc3", "\xa7"}, {C(U'\u00E7')}},
      {"a sequence split across reads", {"\x1b", "[", "2", "~"}, {K(EditorKey::kInsert)}},
      {"a C1 control is no character", {"\xc2\x85"}, {K(EditorKey::kOther)}},
      {"Alt with a letter", {"\x1bx"}, {K(EditorKey::kOther)}},
      {"Alt with a non-ASCII letter", {"\x1b\xc3\xa7"}, {K(EditorKey::kOther)}},
      {"function keys",
       {"\x1bOP\x1b[15~\x1b[[A"},
       {K(EditorKey::kOther), K(EditorKey::kOther), K(EditorKey::kOther)}},
      {"Home is not used", {"\x1b[H"}, {K(EditorKey::kOther)}},
      {"invalid UTF-8",
       {"\xc3(\xed\xa0\x80"},
       {K(EditorKey::kOther), C('('), K(EditorKey::kOther)}},
      {"an unfinished sequence when the wait ran out", {"\x1b[2", kWait}, {K(EditorKey::kOther)}},
  };
  for (const auto& c : cases) EXPECT_EQ(Decode(c.reads), c.keys) << c.what;
}

TEST(EditorKeyDecoderTest, AResizeTakesItsPlaceAmongTheKeysAndTheEndLasts) {
  EditorKeyDecoder decoder;
  decoder.Feed("a");
  decoder.PushResized();
  decoder.Feed("b\x1b");
  // The trailing Esc could still open a sequence, so it is held back until EndOfInput settles it
  // as Escape.
  EXPECT_TRUE(decoder.AwaitsMoreBytes());
  decoder.EndOfInput();
  // Input after the end is dropped: no 'c' appears among the keys below.
  decoder.Feed("c");
  std::vector<EditorKey> keys;
  // Six takes for five different keys: the last shows that kEndOfInput is handed out again and not
  // used up.
  for (int i = 0; i < 6; ++i) keys.push_back(decoder.TakeKey());
  EXPECT_EQ(keys,
            (std::vector<EditorKey>{C('a'), K(EditorKey::kResized), C('b'), K(EditorKey::kEscape),
                                    K(EditorKey::kEndOfInput), K(EditorKey::kEndOfInput)}));
}

}  // namespace
}  // namespace deadkeys
