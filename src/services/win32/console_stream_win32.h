// Text the C++ streams write to a console: the program's UTF-8 shown as the characters it
// stands for, whatever code page the console uses (bytes would be read in that code page).
#pragma once

#include <streambuf>
#include <string>

namespace deadkeys {

class ConsoleStreamBuffer : public std::streambuf {
 public:
  explicit ConsoleStreamBuffer(void* console) : console_(console) {}
  ~ConsoleStreamBuffer() override { sync(); }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* bytes, std::streamsize count) override;
  int sync() override;

 private:
  void* console_;
  std::string pending_;  // bytes not yet written, an unfinished UTF-8 sequence among them
};

// Standard output and error, when they are consoles, take such a buffer for std::cout and
// std::cerr for the rest of the program.
void ShowStreamsOnConsoles();

}  // namespace deadkeys
