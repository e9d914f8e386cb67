// Fuzzes the encoding of a UTF-8 draft on any bytes: it either names an error at a line and a
// column that exist, or gives configuration bytes whose lines, as check reads them, are the
// draft's lines character for character; such bytes also survive a draft and back unchanged.
//
// Input: one byte choosing the code page (its value modulo 3), then the draft.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "kbdtable/config_check.h"
#include "kbdtable/config_lines.h"
#include "kbdtable/utf8_draft.h"
#include "services/text/utf8.h"

using namespace deadkeys;

namespace {

void Require(bool holds) {
  if (!holds) std::abort();
}

// A character, or for a byte the code page leaves undefined, minus one less the byte.
using Item = std::int64_t;

Item ItemOfByte(CodePage code_page, unsigned char byte) {
  std::optional<char32_t> character = CodePageCharacter(code_page, byte);
  return character ? static_cast<Item>(*character) : -1 - static_cast<Item>(byte);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The draft's lines as items, read here on their own terms: LF or CR LF ends a line, \\ and
// \xHH are escapes. Only called on drafts the encoder accepted, so they are well formed.
std::vector<std::vector<Item>> DraftItems(std::string_view draft, CodePage code_page) {
  if (draft.starts_with("\xEF\xBB\xBF")) draft.remove_prefix(3);
  std::vector<std::vector<Item>> lines;
  std::vector<Item> line;
  bool open = false;
  for (std::size_t i = 0; i < draft.size();) {
    if (draft[i] == '\n' || (draft[i] == '\r' && i + 1 < draft.size() && draft[i + 1] == '\n')) {
      i += draft[i] == '\n' ? 1 : 2;
      lines.push_back(line);
      line.clear();
      open = false;
      continue;
    }
    open = true;
    if (draft[i] == '\\') {
      Require(i + 1 < draft.size());
      if (draft[i + 1] == '\\') {
        line.push_back('\\');
        i += 2;
        continue;
      }
      Require(draft[i + 1] == 'x' && i + 3 < draft.size());
      int high = HexDigit(draft[i + 2]), low = HexDigit(draft[i + 3]);
      Require(high >= 0 && low >= 0);
      line.push_back(ItemOfByte(code_page, static_cast<unsigned char>(16 * high + low)));
      i += 4;
      continue;
    }
    std::size_t before = i;
    char32_t character = DecodeUtf8(draft, i);
    Require(character != 0xFFFD || draft.substr(before, 3) == "\xEF\xBF\xBD");
    line.push_back(static_cast<Item>(character));
  }
  if (open) lines.push_back(line);
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  constexpr CodePage kCodePages[] = {CodePage::kWindows1252, CodePage::kDos850, CodePage::kDos437};
  CodePage code_page = kCodePages[data[0] % 3];
  std::string_view draft(reinterpret_cast<const char*>(data + 1), size - 1);

  EncodedDraft encoded = DraftToConfiguration(draft, code_page);
  if (encoded.error) {
    Require(encoded.bytes.empty());
    Require(!encoded.error->text.empty());
    // The line and the column exist: at most one past the line's last byte.
    Require(encoded.error->line >= 1 && encoded.error->column >= 1);
    std::size_t start = 0;
    for (int line = 1; line < encoded.error->line; ++line) {
      start = draft.find('\n', start);
      Require(start != std::string_view::npos);
      ++start;
    }
    std::size_t end = draft.find('\n', start);
    std::size_t length = (end == std::string_view::npos ? draft.size() : end) - start;
    Require(static_cast<std::size_t>(encoded.error->column) <= length + 1);
    return 0;
  }

  std::vector<std::vector<Item>> wanted = DraftItems(draft, code_page);
  // The line splitter keeps of a line what deadkeys can read of it and nothing after it, so the
  // bytes read back as the draft's characters only where every line fits in that.
  if (std::any_of(wanted.begin(), wanted.end(),
                  [](const std::vector<Item>& line) { return line.size() > kLongestLineRead; })) {
    CheckConfigurationFile(encoded.bytes, code_page);
    return 0;
  }
  std::vector<std::vector<Item>> read;
  for (const ConfigLine& line : SplitConfigLines(encoded.bytes, INT_MAX)) {
    Require(!line.end_of_file_mark);
    std::vector<Item> items;
    for (char byte : line.bytes)
      items.push_back(ItemOfByte(code_page, static_cast<unsigned char>(byte)));
    read.push_back(items);
  }
  Require(read == wanted);

  // The bytes go to a draft and back unchanged, and check takes them.
  EncodedDraft again =
      DraftToConfiguration(ConfigurationToDraft(encoded.bytes, code_page), code_page);
  Require(!again.error && again.bytes == encoded.bytes);
  CheckConfigurationFile(encoded.bytes, code_page);
  return 0;
}
