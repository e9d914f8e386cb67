// kbdtable apply on the Spanish layout of a temporary folder, through any host file layer, for
// the tests that make a host call fail or a signal come after it.
#pragma once

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "kbdtable/kbdtable_program.h"
#include "services/host/host_files.h"
#include "support/faulty_host_files.h"
#include "support/layout_samples.h"
#include "support/temp_drive.h"
#include "support/temp_history.h"

namespace deadkeys {

class ApplyRun {
 public:
  ApplyRun() { LayOut(); }

  // The old layout and the configuration afresh, and an empty history.
  void LayOut() {
    folder.Put("KBDSP.KBD", old_layout);
    folder.Put("config.txt", CommonConfig());
    ForgetHistory();
  }
  int Apply(HostFiles& files) {
    std::ostringstream out, err;
    KbdtableHost host{files, out, err};
    host.history_place = history.Place();
    int status = RunKbdtable(
        {"apply", (folder.root() / "config.txt").string(), (folder.root() / "KBDSP.KBD").string()},
        host);
    said = err.str();
    return status;
  }
  std::string Layout() const { return folder.Read("KBDSP.KBD"); }
  // An apply that goes through: the host calls it makes, in order; new_layout is what it
  // wrote, commit_call the call (from 1) that put it in place. The history starts empty.
  std::vector<HostCall> CallsOfAGoodRun(HostFiles& real) {
    FaultyHostFiles counting(real);
    counting.after_call = [&](int call) {
      if (commit_call == 0 && Layout() != old_layout) commit_call = call;
    };
    if (Apply(counting) != 0) return {};
    new_layout = Layout();
    std::vector<HostCall> calls;
    for (const FaultyHostFiles::Call& call : counting.Log()) calls.push_back(call.what);
    ForgetHistory();
    return calls;
  }
  void ForgetHistory() { std::filesystem::remove_all(history.Folder()); }
  // What the history holds after a run stopped anywhere (TempHistory::Broken).
  std::optional<std::string> Broken() const {
    return history.Broken((folder.root() / "KBDSP.KBD").string(), old_layout, new_layout, Layout());
  }
  std::vector<HistoryEntry> Entries() const {
    return history.Entries((folder.root() / "KBDSP.KBD").string());
  }
  // Nothing but the two files: no staging file is left.
  bool OnlyTheTwoFiles() const {
    return folder.List("") == std::vector<std::string>{"KBDSP.KBD", "config.txt"};
  }

  const std::string old_layout = MakeLayout(435);
  std::string new_layout;
  int commit_call = 0;
  TempDrive folder;
  TempHistory history;
  std::string said;  // standard error of the last apply
};

}  // namespace deadkeys
