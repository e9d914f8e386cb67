// The host's UTF-16 names and the program's byte paths. Paths travel through the program as
// UTF-8; a name Windows holds that is not valid UTF-16 (a lone surrogate) still goes there and
// back unchanged, encoded as the three bytes UTF-8 would give it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace deadkeys {

std::wstring WideFromUtf8(std::string_view utf8);
std::string Utf8FromWide(std::wstring_view wide);

// The program's arguments (without its name) from the wide command line: argv would arrive in
// the ANSI code page and lose every character outside it.
std::vector<std::string> Utf8Arguments();

// Standard input, output and error in binary mode: the program's own line ends pass unchanged.
void SetBinaryStdio();

}  // namespace deadkeys
