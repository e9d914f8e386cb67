// What the kbdtable fuzz targets share: a property check that names its line, and a whole
// kbdtable run on an in-memory drive.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "kbdtable/kbdtable_program.h"
#include "support/memory_host_files.h"

namespace deadkeys::fuzzing {

// A broken property names its place, so a finding says which one it broke.
inline void Require(bool holds, int line = __builtin_LINE(), const char* file = __builtin_FILE()) {
  if (holds) return;
  std::fprintf(stderr, "property on line %d of %s does not hold\n", line, file);
  std::abort();
}

// The input of the targets on layout bytes (show, export), one form so they can share seeds:
// one byte of choices (the code page: 1252, 850 or 437), then the layout bytes.
struct LayoutInput {
  std::string code_page;
  std::string_view layout;
};

inline std::optional<LayoutInput> ReadLayoutInput(const std::uint8_t* data, std::size_t size) {
  static const char* const kCodePages[] = {"1252", "850", "437"};
  if (size < 1) return std::nullopt;
  return LayoutInput{kCodePages[data[0] % 3],
                     std::string_view(reinterpret_cast<const char*>(data + 1), size - 1)};
}

// What the targets look at: the status, how much the report said, and what went to stderr.
struct KbdtableRun {
  int status = 0;
  std::size_t out_bytes = 0;  // a report can be tens of kilobytes: counted, not kept
  std::string err;
};

// A stream that counts what is written to it and keeps it in a string when given one: a string
// stream would grow a buffer of its own and copy it out at the end, which on a long report
// cost more than writing it.
class Sink : public std::streambuf {
 public:
  explicit Sink(std::string* text = nullptr) : text_(text) {}
  std::size_t Count() const { return count_; }

 protected:
  std::streamsize xsputn(const char* bytes, std::streamsize count) override {
    count_ += static_cast<std::size_t>(count);
    if (text_) text_->append(bytes, static_cast<std::size_t>(count));
    return count;
  }
  int_type overflow(int_type byte) override {
    if (traits_type::eq_int_type(byte, traits_type::eof())) return traits_type::not_eof(byte);
    char one = traits_type::to_char_type(byte);
    xsputn(&one, 1);
    return byte;
  }

 private:
  std::size_t count_ = 0;
  std::string* text_;
};

inline KbdtableRun RunKbdtableOn(MemoryHostFiles& drive,
                                 const std::vector<std::string>& arguments) {
  KbdtableRun run;
  Sink out_sink;
  Sink err_sink(&run.err);
  std::ostream out(&out_sink);
  std::ostream err(&err_sink);
  KbdtableHost host{drive, out, err};
  host.history_place = {"/state/deadkeys", ""};
  run.status = RunKbdtable(arguments, host);
  run.out_bytes = out_sink.Count();
  return run;
}

}  // namespace deadkeys::fuzzing
