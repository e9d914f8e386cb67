// Writes the bundled sample drive: a Spanish and a Portuguese layout file with a small
// composition table of lower-case letters, and the text files that widen it to capitals.
// Usage: make_sample_drive <folder>   (the files land in <folder>, e.g. sample/WINDOWS/SYSTEM)
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace deadkeys {
namespace {

using Bytes = std::string;  // raw Windows-1252 bytes, never converted

// What one dead key followed by one base letter produces.
struct Composition {
  char base;
  std::uint8_t result;
};

// One dead key, its own spacing character (dead key + space bar) and its compositions.
struct DeadKey {
  std::uint8_t key;
  std::vector<Composition> compositions;
};

// One key of the invented scan-code table in the layout header.
struct KeyRow {
  std::uint8_t scan_code;
  std::uint8_t normal;
  std::uint8_t shift;
  std::uint8_t alt_gr;
};

struct Language {
  std::string_view file_stem;  // KBDSP / KBDPO
  std::string_view code;       // stored in the header
  std::uint16_t locale_id;
  std::string_view name;  // Windows-1252
  int table_start;        // 1-based position of the first composition entry
  std::vector<KeyRow> keys;
  std::vector<DeadKey> dead_keys;
};

constexpr std::uint8_t kAcute = 0xB4;
constexpr std::uint8_t kGrave = 0x60;
constexpr std::uint8_t kCircumflex = 0x5E;
constexpr std::uint8_t kDiaeresis = 0xA8;
constexpr std::uint8_t kTilde = 0x7E;

constexpr int kScanCodes = 0x59;
constexpr int kKeyTableOffset = 16;
constexpr int kSizeFieldOffset = 12;
constexpr int kTrailingBytesNotSearched = 10;
constexpr int kSizeFieldBias = 28;

std::vector<Composition> AcuteCompositions(bool with_cedilla) {
  std::vector<Composition> list = {{'a', 0xE1}, {'e', 0xE9}, {'i', 0xED},
                                   {'o', 0xF3}, {'u', 0xFA}, {'y', 0xFD}};
  if (with_cedilla) list.push_back({'c', 0xE7});
  for (Composition upper : std::vector<Composition>{
           {'A', 0xC1}, {'E', 0xC9}, {'I', 0xCD}, {'O', 0xD3}, {'U', 0xDA}, {'Y', 0xDD}}) {
    list.push_back(upper);
  }
  if (with_cedilla) list.push_back({'C', 0xC7});
  return list;
}

// The five dead keys in the order the layout stores them; Portuguese keyboards also make the
// cedilla with the acute key.
std::vector<DeadKey> DeadKeys(bool with_cedilla) {
  return {
      {kAcute, AcuteCompositions(with_cedilla)},
      {kGrave,
       {{'a', 0xE0},
        {'e', 0xE8},
        {'i', 0xEC},
        {'o', 0xF2},
        {'u', 0xF9},
        {'A', 0xC0},
        {'E', 0xC8},
        {'I', 0xCC},
        {'O', 0xD2},
        {'U', 0xD9}}},
      {kCircumflex,
       {{'a', 0xE2},
        {'e', 0xEA},
        {'i', 0xEE},
        {'o', 0xF4},
        {'u', 0xFB},
        {'A', 0xC2},
        {'E', 0xCA},
        {'I', 0xCE},
        {'O', 0xD4},
        {'U', 0xDB}}},
      {kDiaeresis,
       {{'a', 0xE4},
        {'e', 0xEB},
        {'i', 0xEF},
        {'o', 0xF6},
        {'u', 0xFC},
        {'y', 0xFF},
        {'A', 0xC4},
        {'E', 0xCB},
        {'I', 0xCF},
        {'O', 0xD6},
        {'U', 0xDC},
        {'Y', 0x9F}}},
      {kTilde, {{'a', 0xE3}, {'o', 0xF5}, {'n', 0xF1}, {'A', 0xC3}, {'O', 0xD5}, {'N', 0xD1}}},
  };
}

// Keys shared by both layouts: control keys, letters and the space bar.
std::vector<KeyRow> CommonKeys() {
  std::vector<KeyRow> keys = {
      {0x01, 0x1B, 0x1B, 0x00}, {0x0E, 0x08, 0x08, 0x00}, {0x0F, 0x09, 0x00, 0x00},
      {0x1C, 0x0D, 0x0D, 0x00}, {0x39, 0x20, 0x20, 0x20},
  };
  const std::string_view rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  const std::uint8_t first_codes[] = {0x10, 0x1E, 0x2C};
  for (int row = 0; row < 3; ++row) {
    for (std::size_t i = 0; i < rows[row].size(); ++i) {
      const char letter = rows[row][i];
      const std::uint8_t alt_gr = letter == 'e' ? 0x80 : 0x00;  // euro sign
      keys.push_back({static_cast<std::uint8_t>(first_codes[row] + i),
                      static_cast<std::uint8_t>(letter),
                      static_cast<std::uint8_t>(letter - 'a' + 'A'), alt_gr});
    }
  }
  return keys;
}

std::vector<KeyRow> SpanishKeys() {
  std::vector<KeyRow> keys = CommonKeys();
  const std::vector<KeyRow> own = {
      {0x29, 0xBA, 0xAA, '\\'},        {0x02, '1', '!', '|'},
      {0x03, '2', '"', '@'},           {0x04, '3', 0xB7, '#'},
      {0x05, '4', '$', kTilde},        {0x06, '5', '%', 0x00},
      {0x07, '6', '&', 0xAC},          {0x08, '7', '/', 0x00},
      {0x09, '8', '(', 0x00},          {0x0A, '9', ')', 0x00},
      {0x0B, '0', '=', 0x00},          {0x0C, '\'', '?', 0x00},
      {0x0D, 0xA1, 0xBF, 0x00},        {0x1A, kGrave, kCircumflex, '['},
      {0x1B, '+', '*', ']'},           {0x27, 0xF1, 0xD1, 0x00},
      {0x28, kAcute, kDiaeresis, '{'}, {0x2B, 0xE7, 0xC7, '}'},
      {0x56, '<', '>', 0x00},          {0x33, ',', ';', 0x00},
      {0x34, '.', ':', 0x00},          {0x35, '-', '_', 0x00},
  };
  keys.insert(keys.end(), own.begin(), own.end());
  return keys;
}

std::vector<KeyRow> PortugueseKeys() {
  std::vector<KeyRow> keys = CommonKeys();
  const std::vector<KeyRow> own = {
      {0x29, '\\', '|', 0x00},  {0x02, '1', '!', 0x00},       {0x03, '2', '"', '@'},
      {0x04, '3', '#', 0xA3},   {0x05, '4', '$', 0xA7},       {0x06, '5', '%', 0x80},
      {0x07, '6', '&', 0x00},   {0x08, '7', '/', '{'},        {0x09, '8', '(', '['},
      {0x0A, '9', ')', ']'},    {0x0B, '0', '=', '}'},        {0x0C, '\'', '?', 0x00},
      {0x0D, 0xAB, 0xBB, 0x00}, {0x1A, '+', '*', kDiaeresis}, {0x1B, kAcute, kGrave, 0x00},
      {0x27, 0xE7, 0xC7, 0x00}, {0x28, 0xBA, 0xAA, 0x00},     {0x2B, kTilde, kCircumflex, 0x00},
      {0x56, '<', '>', 0x00},   {0x33, ',', ';', 0x00},       {0x34, '.', ':', 0x00},
      {0x35, '-', '_', 0x00},
  };
  keys.insert(keys.end(), own.begin(), own.end());
  return keys;
}

std::vector<Language> Languages() {
  return {
      {"KBDSP", "SP", 0x040A,
       "Espa\xF1ol (Espa\xF1"
       "a)",
       435, SpanishKeys(), DeadKeys(false)},
      {"KBDPO", "PO", 0x0816, "Portugu\xEAs (Portugal)", 436, PortugueseKeys(), DeadKeys(true)},
  };
}

void AppendLittleEndian16(Bytes& out, unsigned value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

bool IsDeadKeyByte(std::uint8_t byte) {
  for (std::uint8_t key : {kAcute, kGrave, kCircumflex, kDiaeresis, kTilde}) {
    if (byte == key) return true;
  }
  return false;
}

// Per key: normal, shift, AltGr character and a flag byte (1 caps lock shifts it, 2/4/8 the
// normal/shift/AltGr character is a dead key).
Bytes KeyTable(const std::vector<KeyRow>& keys) {
  Bytes table(kScanCodes * 4, '\0');
  for (const KeyRow& key : keys) {
    std::uint8_t flags = 0;
    const bool letter =
        (key.normal >= 'a' && key.normal <= 'z') || key.normal == 0xF1 || key.normal == 0xE7;
    if (letter) flags |= 0x01;
    if (IsDeadKeyByte(key.normal)) flags |= 0x02;
    if (IsDeadKeyByte(key.shift)) flags |= 0x04;
    if (IsDeadKeyByte(key.alt_gr)) flags |= 0x08;
    const std::size_t at = key.scan_code * 4u;
    table[at] = static_cast<char>(key.normal);
    table[at + 1] = static_cast<char>(key.shift);
    table[at + 2] = static_cast<char>(key.alt_gr);
    table[at + 3] = static_cast<char>(flags);
  }
  return table;
}

// Everything before the five dead-key bytes; the size field is filled in once the length of
// the whole file is known.
Bytes Header(const Language& language) {
  Bytes header = "DS";
  header.push_back('\x01');  // format version 1.0
  header.push_back('\x00');
  header += language.code;
  AppendLittleEndian16(header, language.locale_id);
  AppendLittleEndian16(header, 1252);  // code page of every character byte
  AppendLittleEndian16(header, kScanCodes);
  AppendLittleEndian16(header, 0);  // size field placeholder
  AppendLittleEndian16(header, kKeyTableOffset);
  header += KeyTable(language.keys);
  header += language.name;
  const std::size_t wanted = static_cast<std::size_t>(language.table_start - 8);
  if (header.size() >= wanted) throw std::logic_error("layout header does not fit");
  header.resize(wanted, '\0');
  return header;
}

// The table the shipped layout starts with: lower-case letters and the space bar only.
bool InStartingTable(const Composition& composition) {
  return composition.base >= 'a' && composition.base <= 'z';
}

Bytes LayoutFile(const Language& language) {
  Bytes pairs;
  Bytes results;
  for (const DeadKey& dead : language.dead_keys) {
    for (const Composition& composition : dead.compositions) {
      if (!InStartingTable(composition)) continue;
      pairs += {static_cast<char>(dead.key), composition.base};
      results.push_back(static_cast<char>(composition.result));
    }
    pairs += {static_cast<char>(dead.key), ' '};
    results.push_back(static_cast<char>(dead.key));
  }
  if (results.size() > 255) throw std::logic_error("starting table too long");

  Bytes file = Header(language);
  for (const DeadKey& dead : language.dead_keys) file.push_back(static_cast<char>(dead.key));
  file.push_back(static_cast<char>(results.size()));
  file.push_back('\0');  // marks where the entries start
  file += pairs;
  file += results;

  Bytes size_field;
  AppendLittleEndian16(size_field, static_cast<unsigned>(file.size() - kSizeFieldBias));
  file.replace(kSizeFieldOffset, 2, size_field);
  return file;
}

// The reader takes the entries to start after the last zero byte outside the final ten bytes;
// a stray zero in the table would move that place.
int TableStartFound(const Bytes& file) {
  int start = 1;
  const int searched = static_cast<int>(file.size()) - kTrailingBytesNotSearched;
  for (int position = 1; position <= searched; ++position) {
    if (file[position - 1] == '\0') start = position + 1;
  }
  return start;
}

// Ten CR LF lines: per dead key the base letters ended by one blank, then the results in the
// same positions with the dead key's own character under the blank.
Bytes ConfigurationFile(const Language& language) {
  Bytes text;
  for (const DeadKey& dead : language.dead_keys) {
    Bytes bases;
    Bytes results;
    for (const Composition& composition : dead.compositions) {
      bases.push_back(composition.base);
      results.push_back(static_cast<char>(composition.result));
    }
    text += bases + " \r\n";
    text += results + static_cast<char>(dead.key) + "\r\n";
  }
  return text;
}

void CheckLayout(const Language& language, const Bytes& file) {
  if (TableStartFound(file) != language.table_start) {
    throw std::logic_error(std::string(language.file_stem) + ".KBD: table start moved");
  }
}

void CheckConfiguration(const Language& language, const Bytes& text) {
  // A zero would end up in the table; 0x1A would end the file for the reader.
  if (text.find('\0') != Bytes::npos || text.find('\x1A') != Bytes::npos) {
    throw std::logic_error(std::string(language.file_stem) + ".TXT: forbidden byte");
  }
}

void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

int Run(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_sample_drive <output folder>\n";
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  for (const Language& language : Languages()) {
    const Bytes layout = LayoutFile(language);
    const Bytes text = ConfigurationFile(language);
    CheckLayout(language, layout);
    CheckConfiguration(language, text);
    const std::string stem(language.file_stem);
    WriteFile(folder / (stem + ".KBD"), layout);
    WriteFile(folder / (stem + ".TXT"), text);
  }
  return 0;
}

}  // namespace
}  // namespace deadkeys

int main(int argc, char** argv) {
  try {
    return deadkeys::Run(argc, argv);
  } catch (const std::exception& failure) {
    std::cerr << "make_sample_drive: " << failure.what() << '\n';
    return 1;
  }
}
