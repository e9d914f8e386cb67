#include "config/config_reader.h"

namespace deadkeys {

int FirstBlank(const ByteString& line) { return line.Find(ByteString(" ")); }

Configuration ReadConfiguration(FileServices& files, int file_number) {
  Configuration configuration;
  for (int group = 0; group < Configuration::kGroups; ++group) {
    ByteString base_line = files.ReadLine(file_number);
    int results_wanted = FirstBlank(base_line);
    ByteString result_line = files.ReadLine(file_number);
    // A short result line gives what it has; the groups after it then move forward.
    ByteString results = result_line.Left(results_wanted);
    configuration.base_lines[group] = base_line;
    configuration.result_string += results;
    configuration.result_counts[group] = results.Length();
  }
  return configuration;
}

}  // namespace deadkeys
