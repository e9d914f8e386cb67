// Writes what is made from kbdtable's tables of commands and options: the shell completions
// the build installs, and the manual page with its synopsis and option list brought up to date.
//
//   kbdtable_reference completions DIR   writes DIR/kbdtable (bash) and DIR/_kbdtable (zsh)
//   kbdtable_reference man IN OUT        writes IN's page to OUT with the lists made anew
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "kbdtable/kbdtable_reference.h"

namespace {

bool WriteFile(const std::string& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary);
  file << text;
  file.close();
  if (!file) std::cerr << "kbdtable_reference: cannot write " << path << "\n";
  return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "completions" && argc == 3) {
    std::string folder = argv[2];
    bool written = WriteFile(folder + "/kbdtable", deadkeys::BashCompletion());
    written = WriteFile(folder + "/_kbdtable", deadkeys::ZshCompletion()) && written;
    return written ? 0 : 1;
  }
  if (mode == "man" && argc == 4) {
    std::ifstream in(argv[2], std::ios::binary);
    std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) {
      std::cerr << "kbdtable_reference: cannot read " << argv[2] << "\n";
      return 1;
    }
    in.close();
    return WriteFile(argv[3], deadkeys::ManPageWithTables(page)) ? 0 : 1;
  }
  std::cerr << "usage: kbdtable_reference completions DIR | man IN OUT\n";
  return 2;
}
