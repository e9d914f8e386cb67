// The composition table of a layout file as it stands: where it starts, its count, the five
// dead keys, the entries (dead key, base character, result) in table order, and whatever in it
// does not add up.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "services/text/byte_string.h"

namespace deadkeys {

struct TableEntry {
  int number = 0;  // 1-based place in the table
  std::uint8_t dead_key = 0;
  std::uint8_t base = 0;
  std::optional<std::uint8_t> result;  // none when the count gives the entry no result
};

enum class TableProblemKind {
  kTooLarge,        // more bytes than the program can read; nothing else is decoded
  kNoSignature,     // the file does not start with "DS"
  kNoTable,         // no marker far enough into the file; nothing else is decoded
  kCutShort,        // fewer bytes after the marker than the count's results need
  kCountDisagrees,  // value: the number of pairs the table holds
  kStrayByte,       // an odd byte between the pairs and the results; value: the byte
  kUncovered,       // entry: a pair beyond the count, never read by the keyboard
  kForeignDeadKey,  // entry: a pair whose dead key is none of the five
  kRepeatedBase,    // entry: a pair its group already has; value: the entry the keyboard uses
  // entry: the first of consecutive results that read as one UTF-8 character (a lead byte
  // and its continuation bytes), as a configuration saved as UTF-8 gives; value: how many.
  kUtf8Results,
};

struct TableProblem {
  TableProblemKind kind;
  int entry = 0;
  int value = 0;
};

struct CompositionTable {
  std::int64_t file_size = 0;
  int table_start = 0;  // the position of the first entry, as the program finds it
  int entry_count = 0;  // the count byte
  std::optional<int> size_field;
  ByteString dead_keys;  // five bytes, group order
  std::vector<TableEntry> entries;
  std::vector<TableProblem> problems;

  // The layout's bytes, kept for a rewrite; empty when the file is too large.
  ByteString image;

  // The group (1..5) of a dead key byte, the first when two are equal; 0 for none.
  int GroupOf(std::uint8_t dead_key) const;
  bool Readable() const;  // a table was found and decoded
  bool HasProblem(TableProblemKind kind) const;
};

// Results are the last count bytes of the file and the pairs fill the bytes between the marker
// and them, as the program writes a table; a table that does not fit that is reported.
// file_size is the whole file's, which may hold more than the bytes given when it is too large
// to read.
CompositionTable DecodeCompositionTable(std::string_view file);
CompositionTable DecodeCompositionTable(std::string_view file, std::int64_t file_size);

}  // namespace deadkeys
