// The program's environment variables, as the host gives them (in UTF-8): read through this
// interface so that tests give their own.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>

namespace deadkeys {

class Environment {
 public:
  virtual ~Environment() = default;
  // The variable's value; none when it is not set.
  virtual std::optional<std::string> Variable(const std::string& name) const = 0;
};

// Variables given in advance: for tests, and for a run that is told its environment.
class GivenEnvironment final : public Environment {
 public:
  GivenEnvironment() = default;
  explicit GivenEnvironment(std::map<std::string, std::string> variables)
      : variables_(std::move(variables)) {}
  std::optional<std::string> Variable(const std::string& name) const override {
    auto found = variables_.find(name);
    if (found == variables_.end()) return std::nullopt;
    return found->second;
  }

 private:
  std::map<std::string, std::string> variables_;
};

}  // namespace deadkeys
