// The contract of the host files, as every host keeps it under the folder drive's rules: the
// same cases against each host (the in-memory one in drive_contract_test.cpp, POSIX and
// Windows in their host tests), instantiated with that host's ground (support/host_grounds.h).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "services/files/files.h"
#include "services/files/folder_drive.h"
#include "services/text/error.h"
#include "support/error_of.h"
#include "support/faulty_host_files.h"

namespace deadkeys::contract {

// Both paths are relative to the ground's root and go through At or a ground call before use.
// kDosLayout names the same file for FileServices, which is given the root as its drive; its small
// letters must find the capitals on disk.
inline const std::string kSystem = "WINDOWS/SYSTEM";
inline const std::string kLayout = "WINDOWS/SYSTEM/KBDSP.KBD";
inline const ByteString kDosLayout("c:\\windows\\system\\kbdsp.kbd");

// Tests set the scene and check the result through the ground, and act through the drive or the
// host, so the outcome on disk is seen without asking the drive.
template <typename Ground>
class HostFilesContract : public ::testing::Test {
 protected:
  // Runs after the members are built. Each test starts with an empty system folder, so SystemNames
  // shows just what the test and the drive put there.
  HostFilesContract() { ground.AddFolder(kSystem); }

  std::string At(const std::string& relative) const { return ground.Path(relative); }
  // The tests compare this list in order and whole: names must come sorted, capitals before small
  // letters, and a forgotten staging file shows up as one name too many.
  std::vector<std::string> SystemNames() const { return ground.List(kSystem); }

  // The file's bytes read through the drive, and which file it was.
  std::string ReadThrough(const std::string& relative, ReadMark* mark) {
    Drive::Handle handle = -1;
    // The mark outlives the handle: the file is closed here, and a later BeginReplace still gets
    // the mark to compare with. These checks are EXPECTs because a fatal googletest assertion
    // cannot stand in a function that returns a value.
    EXPECT_EQ(drive.OpenRead(At(relative), Drive::Reading::kForUpdate, &handle, mark), kHostOk);
    std::string bytes;
    // One read of up to 1,048,576 bytes is enough for the few bytes the tests that call this put
    // in the file.
    EXPECT_EQ(drive.Read(handle, 1 << 20, &bytes), kHostOk);
    EXPECT_EQ(drive.Close(handle), kHostOk);
    return bytes;
  }

  // When begun is not kHostOk, outcome still holds its defaults and says nothing, so tests check
  // begun first.
  struct Rewritten {
    HostStatus begun = kHostOk;
    ReplaceOutcome outcome;
  };
  // Replaces the file with bytes; meanwhile runs once the new version is written.
  Rewritten Rewrite(const std::string& relative, const std::string& bytes,
                    const ReadMark* read = nullptr, const std::function<void()>& meanwhile = {}) {
    Rewritten result;
    Drive::Handle handle = -1;
    // A null read means there is no earlier read to hold the file to; the replace then goes by
    // what stands at the name when it begins.
    result.begun = drive.BeginReplace(At(relative), read, &handle);
    if (result.begun != kHostOk) return result;
    EXPECT_EQ(drive.Write(handle, bytes), kHostOk);
    // This is the gap in which another program could act: the new bytes are staged, and the old
    // file still stands at its name.
    if (meanwhile) meanwhile();
    result.outcome = drive.CommitReplace(handle);
    return result;
  }

  // The order of these two matters: members are built in order of declaration, and the drive is
  // built on the host that the ground owns or hands out.
  Ground ground;
  FolderDrive drive{ground.host()};
};

// The cases are written once for an open set of grounds. Each host's test file includes this
// header and instantiates the suite with its own ground type.
TYPED_TEST_SUITE_P(HostFilesContract);

TYPED_TEST_P(HostFilesContract, MissingThingsAndFoldersAreTheirOwnErrors) {
  // The base class depends on the type parameter, so its members must be reached through this->;
  // the local reference spares the calls below from it.
  auto& drive = this->drive;
  this->ground.Put("file", "bytes");
  this->ground.AddFolder("folder");
  Drive::Handle handle = -1;
  std::vector<std::string> names;
  // The error tells which part of the path failed. A missing last name in a folder that exists is
  // kFileNotFound; a missing folder, or a file used as one, is kPathNotFound. So "file/x" is a
  // path error, since "file" is no folder. A folder standing where a file is wanted is
  // kAccessDenied.
  struct Case {
    const char* what;
    std::function<HostStatus()> call;
    HostStatus want;
  } cases[] = {
      {"reading a missing file",
       [&] { return drive.OpenRead(this->At("missing"), Drive::Reading::kFile, &handle, nullptr); },
       kFileNotFound},
      {"updating a missing file",
       [&] {
         return drive.OpenRead(this->At("missing"), Drive::Reading::kForUpdate, &handle, nullptr);
       },
       kFileNotFound},
      {"a file taken for a folder",
       [&] { return drive.OpenRead(this->At("file/x"), Drive::Reading::kFile, &handle, nullptr); },
       kPathNotFound},
      {"listing a missing folder", [&] { return drive.ListFolder(this->At("missing"), &names); },
       kPathNotFound},
      {"listing a file", [&] { return drive.ListFolder(this->At("file"), &names); }, kPathNotFound},
      {"reading a folder",
       [&] { return drive.OpenRead(this->At("folder"), Drive::Reading::kFile, &handle, nullptr); },
       kAccessDenied},
      {"updating a folder",
       [&] {
         return drive.OpenRead(this->At("folder"), Drive::Reading::kForUpdate, &handle, nullptr);
       },
       kAccessDenied},
      {"replacing a folder",
       [&] { return drive.BeginReplace(this->At("folder"), nullptr, &handle); }, kAccessDenied},
      {"creating where a folder is",
       [&] { return drive.CreateEmpty(this->At("folder"), &handle, nullptr); }, kAccessDenied},
  };
  for (const Case& c : cases) EXPECT_EQ(c.call(), c.want) << c.what;
  // The refused replace and creation must leave no staging file or other new name in the root.
  EXPECT_EQ(this->ground.List(""), (std::vector<std::string>{"WINDOWS", "file", "folder"}));
  // A ground that cannot count open handles returns nothing, and the check is passed over. Where
  // it can, zero shows that the failed calls closed whatever they opened on the way.
  if (auto open = this->ground.OpenHandles()) {
    EXPECT_EQ(*open, 0);
  }
}

// The mark alone decides, whatever the host would let a write do by itself (root, for one).
TYPED_TEST_P(HostFilesContract, TheReadOnlyMarkRefusesEveryWrite) {
  auto& drive = this->drive;
  this->ground.Put(kLayout, "old bytes");
  this->ground.MakeReadOnly(kLayout);
  std::string layout = this->At(kLayout);
  Drive::Handle handle = -1;
  // The refusal comes at the opening call of all three ways to write, before a byte could be
  // changed.
  EXPECT_EQ(drive.OpenRead(layout, Drive::Reading::kForUpdate, &handle, nullptr), kAccessDenied);
  EXPECT_EQ(drive.CreateEmpty(layout, &handle, nullptr), kAccessDenied);
  EXPECT_EQ(drive.BeginReplace(layout, nullptr, &handle), kAccessDenied);
  ASSERT_EQ(drive.OpenRead(layout, Drive::Reading::kFile, &handle, nullptr), kHostOk)
      << "reading it is fine";
  EXPECT_EQ(drive.Close(handle), kHostOk);
  EXPECT_EQ(this->ground.Read(kLayout), "old bytes");
  // A refused BeginReplace must not have made its staging file first.
  EXPECT_EQ(this->SystemNames(), std::vector<std::string>{"KBDSP.KBD"});
}

TYPED_TEST_P(HostFilesContract, AWholeFileComesInOneReadAndItsSizeIsKnown) {
  auto& drive = this->drive;
  std::string bytes(100 * 1000, 'x');
  // A zero byte would cut the data short if it were handled as a C string, and a closing 0x1A
  // could be dropped by a host that reads in text mode. Both must come back as they are.
  bytes[12345] = '\0';
  bytes.back() = '\x1a';
  this->ground.Put(kLayout, bytes);
  Drive::Handle handle = -1;
  ASSERT_EQ(drive.OpenRead(this->At(kLayout), Drive::Reading::kForUpdate, &handle, nullptr),
            kHostOk);
  std::int64_t size = 0;
  ASSERT_EQ(drive.Size(handle, &size), kHostOk);
  EXPECT_EQ(size, 100 * 1000);
  std::string got;
  // Asking for 100,010 bytes when 100,000 are there is no error: the read returns what there is
  // with kHostOk.
  ASSERT_EQ(drive.Read(handle, static_cast<std::size_t>(size) + 10, &got), kHostOk);
  EXPECT_EQ(got, bytes);
  // At the end of the file a read still succeeds, with no bytes. The string held 100,000 bytes
  // before this call, so the drive must replace its content and not add to it.
  ASSERT_EQ(drive.Read(handle, 10, &got), kHostOk);
  EXPECT_TRUE(got.empty());
  EXPECT_EQ(drive.Close(handle), kHostOk);
  EXPECT_EQ(drive.Close(handle), kBadFileNumber) << "the handle is gone";
}

TYPED_TEST_P(HostFilesContract, TheOldFileStaysWholeUntilTheCommit) {
  auto& drive = this->drive;
  // The abandoned round runs first. Both rounds take the same steps up to the ending, and each
  // must free the one staging place for what follows.
  for (bool commit : {false, true}) {
    SCOPED_TRACE(commit ? "committed" : "abandoned");
    this->ground.Put(kLayout, "old bytes");
    Drive::Handle handle = -1;
    ASSERT_EQ(drive.BeginReplace(this->At(kLayout), nullptr, &handle), kHostOk);
    ASSERT_EQ(drive.Write(handle, "new\r\nbytes"), kHostOk);
    // The written bytes are in the staging file alone, so a reader of the layout still gets the
    // old version whole.
    EXPECT_EQ(this->ground.Read(kLayout), "old bytes");
    EXPECT_EQ(this->SystemNames().size(), 2u) << "the staging file sits beside the old one";
    // The second replace is for another file and is still refused: one may be open at a time. The
    // first must not suffer from it, as the commit below shows.
    Drive::Handle second = -1;
    EXPECT_EQ(drive.BeginReplace(this->At(kSystem + "/KBDPO.KBD"), nullptr, &second), kTooManyFiles)
        << "the hosts' handlers can remove only one staging file";
    if (commit) {
      ReplaceOutcome outcome = drive.CommitReplace(handle);
      // Three separate answers: whether the commit failed, whether someone else had changed the
      // file, and whether the flush after it worked.
      EXPECT_EQ(outcome.committed, kHostOk);
      EXPECT_FALSE(outcome.changed);
      EXPECT_EQ(outcome.flushed, kHostOk);
    } else {
      drive.AbandonReplace(handle);
    }
    // Commit and abandon both use up the handle, so a Close afterwards finds nothing to close.
    EXPECT_EQ(drive.Close(handle), kBadFileNumber) << "the handle is gone";
    EXPECT_EQ(this->ground.Read(kLayout), commit ? "new\r\nbytes" : "old bytes");
    EXPECT_EQ(this->SystemNames(), std::vector<std::string>{"KBDSP.KBD"});
  }
  Drive::Handle again = -1;
  ASSERT_EQ(drive.BeginReplace(this->At(kLayout), nullptr, &again), kHostOk) << "free again";
  // Close on a replace that was neither committed nor abandoned acts as an abandon and reports
  // success; the staging file goes with it.
  EXPECT_EQ(drive.Close(again), kHostOk) << "a replace closed unfinished is dropped";
  EXPECT_EQ(this->SystemNames(), std::vector<std::string>{"KBDSP.KBD"});
  if (auto open = this->ground.OpenHandles()) {
    EXPECT_EQ(*open, 0);
  }
}

TYPED_TEST_P(HostFilesContract, ARewriteOfAMissingFileCreatesIt) {
  // A missing file is an error for OpenRead but not for BeginReplace, which takes the absence as
  // the state to keep to until the commit.
  auto rewritten = this->Rewrite(kLayout, "new");
  ASSERT_EQ(rewritten.begun, kHostOk);
  EXPECT_EQ(rewritten.outcome.committed, kHostOk);
  EXPECT_EQ(this->ground.Read(kLayout), "new");
  EXPECT_EQ(this->SystemNames(), std::vector<std::string>{"KBDSP.KBD"});
}

TYPED_TEST_P(HostFilesContract, ALinkStaysALinkAndItsTargetIsReplaced) {
  this->ground.AddFolder("real");
  this->ground.Put("real/layout.kbd", "old");
  // The target is relative to the folder of the link: two steps up from WINDOWS/SYSTEM is the
  // root, and from there real/layout.kbd.
  if (!this->ground.PutLink(kLayout, "../../real/layout.kbd")) {
    GTEST_SKIP() << "this host does not let the tests make a symbolic link";
  }
  ReadMark mark;
  EXPECT_EQ(this->ReadThrough(kLayout, &mark), "old");
  // The mark was taken through the link, so it must describe the target. A mark of the link itself
  // would not match at the commit and changed would come out true.
  auto rewritten = this->Rewrite(kLayout, "new", &mark);
  ASSERT_EQ(rewritten.begun, kHostOk);
  EXPECT_EQ(rewritten.outcome.committed, kHostOk);
  EXPECT_FALSE(rewritten.outcome.changed);
  EXPECT_TRUE(this->ground.IsLink(kLayout));
  EXPECT_EQ(this->ground.Read("real/layout.kbd"), "new");
  EXPECT_EQ(this->SystemNames(), std::vector<std::string>{"KBDSP.KBD"});
  // Wherever the staging file was made, beside the link or beside the target, neither folder may
  // keep it.
  EXPECT_EQ(this->ground.List("real"), std::vector<std::string>{"layout.kbd"});
}

// Creating through a link would make a file wherever the link points, outside the drive too.
TYPED_TEST_P(HostFilesContract, ADanglingLinkIsRefusedAndNamed) {
  auto& drive = this->drive;
  this->ground.AddFolder("real");
  if (!this->ground.PutLink(kLayout, "../../real/missing.kbd")) {
    GTEST_SKIP() << "this host does not let the tests make a symbolic link";
  }
  auto expect_named = [&](const char* what) {
    // The cause belongs to the latest failure, so it is asked for right after each failing call.
    // The path is the link as the caller named it; of the target only the end is compared, as what
    // comes before it depends on the ground.
    FailureCause cause = drive.LastFailureCause();
    EXPECT_EQ(cause.kind, FailureCause::Kind::kDanglingLink) << what;
    EXPECT_EQ(cause.path, this->At(kLayout)) << what;
    EXPECT_TRUE(cause.target.ends_with("real/missing.kbd")) << what << ": " << cause.target;
  };
  Drive::Handle handle = -1;
  EXPECT_EQ(drive.CreateEmpty(this->At(kLayout), &handle, nullptr), kFileNotFound);
  expect_named("created empty");
  EXPECT_EQ(drive.BeginReplace(this->At(kLayout), nullptr, &handle), kFileNotFound);
  expect_named("replaced");
  // The same refusal seen one layer up: opening a missing file as kBinary tries to create it,
  // which meets the dangling link. The services must pass on the number and the cause, and must
  // not note the file as created.
  FileServices files(drive, this->At(""));
  EXPECT_EQ(ErrorOf([&] { files.OpenFile(FileMode::kBinary, 1, kDosLayout); }), kFileNotFound);
  EXPECT_EQ(files.facts().cause.kind, FailureCause::Kind::kDanglingLink);
  EXPECT_FALSE(files.facts().files[1].created);
  EXPECT_TRUE(this->ground.List("real").empty()) << "nothing made where the link points";
  EXPECT_TRUE(this->ground.IsLink(kLayout));
}

TYPED_TEST_P(HostFilesContract, ALinkLoopIsNamedAsALoop) {
  auto& drive = this->drive;
  // The two links point at each other, KBDSP.KBD to KBDSP.LNK and back, so following them never
  // ends at a file. If the first cannot be made, the second is not tried.
  if (!this->ground.PutLink(kLayout, "KBDSP.LNK") ||
      !this->ground.PutLink(kSystem + "/KBDSP.LNK", "KBDSP.KBD")) {
    GTEST_SKIP() << "this host does not let the tests make a symbolic link";
  }
  Drive::Handle handle = -1;
  struct Case {
    const char* what;
    std::function<HostStatus()> call;
  } cases[] = {
      {"read",
       [&] {
         return drive.OpenRead(this->At(kLayout), Drive::Reading::kForUpdate, &handle, nullptr);
       }},
      {"created empty", [&] { return drive.CreateEmpty(this->At(kLayout), &handle, nullptr); }},
      {"replaced", [&] { return drive.BeginReplace(this->At(kLayout), nullptr, &handle); }},
  };
  for (const Case& c : cases) {
    // The status is a general one, so the cause is what tells a loop from other system failures.
    EXPECT_EQ(c.call(), kSystemFailure) << c.what;
    EXPECT_EQ(drive.LastFailureCause().kind, FailureCause::Kind::kLinkLoop) << c.what;
    EXPECT_EQ(drive.LastFailureCause().path, this->At(kLayout)) << c.what;
  }
  // Both links still stand and nothing was staged beside them.
  EXPECT_EQ(this->SystemNames(), (std::vector<std::string>{"KBDSP.KBD", "KBDSP.LNK"}));
}

// Another program's change between the read and the rename is never undone: the replace is
// refused, whether it came before the staging file was made or after, and nothing is left.
TYPED_TEST_P(HostFilesContract, TheFileReadIsReplacedOnlyIfItIsStillThere) {
  auto& ground = this->ground;
  struct Case {
    const char* what;
    std::function<bool()> change;  // false when this host cannot make the change
    std::string after;             // what the layout's path holds then
    std::vector<std::string> names;
  } cases[] = {
      {"nothing changed", [] { return true; }, "new bytes", {"KBDSP.KBD"}},
      {"replaced by a new file",
       [&] {
         ground.ReplaceWithNewFile(kLayout, "their bytes");
         return true;
       },
       "their bytes",
       {"KBDSP.KBD"}},
      {"changed in place",
       [&] {
         // The new content has the same nine bytes in length and sits in the same file, so neither
         // the size nor the file's identity gives the change away; the mark must tell more than
         // those two.
         ground.ChangeInPlace(kLayout, "OLD BYTES");
         return true;
       },
       "OLD BYTES",
       {"KBDSP.KBD"}},
      {"removed",
       [&] {
         ground.Remove(kLayout);
         return true;
       },
       "<missing>",
       {}},
      {"replaced by a link to another file",
       [&] {
         ground.Remove(kLayout);
         // The old file is gone by now even when the link cannot be made. The false result makes
         // the loop below pass over the checks for this case.
         return ground.PutLink(kLayout, "../../OUTSIDE");
       },
       "outside",
       {"KBDSP.KBD"}},
  };
  // Each of the five changes is tried at two moments, ten rounds in all: between the read and
  // BeginReplace, and between the write and the commit.
  for (bool after_begin : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (after_begin ? ", after the staging file" : ", before"));
      // Clears what an earlier round left, since a round without links ends early and skips the
      // removal at the bottom. Remove must put up with a missing file, as in the first round.
      ground.Remove(kLayout);
      ground.Put(kLayout, "old bytes");
      ground.Put("OUTSIDE", "outside");
      ReadMark mark;
      EXPECT_EQ(this->ReadThrough(kLayout, &mark), "old bytes");
      bool made = true;
      auto change = [&] { made = c.change(); };
      if (!after_begin) change();
      // A null function is an empty std::function, which Rewrite does not call; the change has
      // then already been made above.
      auto rewritten = this->Rewrite(kLayout, "new bytes", &mark,
                                     after_begin ? std::function<void()>(change) : nullptr);
      if (!made) continue;  // no links here
      // A change made before the staging file does not stop BeginReplace. It is reported at the
      // commit, the same way as a later one.
      ASSERT_EQ(rewritten.begun, kHostOk);
      bool unchanged = c.after == "new bytes";
      EXPECT_EQ(rewritten.outcome.changed, !unchanged);
      // A refused replace leaves committed at kHostOk and sets changed. A caller that looks at
      // committed alone would take the rewrite for done.
      EXPECT_EQ(rewritten.outcome.committed, kHostOk);
      EXPECT_EQ(ground.Read(kLayout), c.after);
      // When the layout has become a link, the new bytes must not go through it into the other
      // file.
      EXPECT_EQ(ground.Read("OUTSIDE"), "outside");
      EXPECT_EQ(this->SystemNames(), c.names) << "no staging file is left";
      ground.Remove(kLayout);
    }
  }
}

// Without a read, what stood there when the replace began is what may be replaced: a file
// made or replaced meanwhile is someone else's.
TYPED_TEST_P(HostFilesContract, AReplaceKeepsToWhatStoodThereAtItsStart) {
  auto& ground = this->ground;
  for (bool existed : {false, true}) {
    SCOPED_TRACE(existed ? "a file replaced meanwhile" : "a file made meanwhile");
    ground.Remove(kLayout);
    if (existed) ground.Put(kLayout, "old bytes");
    // ReplaceWithNewFile puts a file there in both rounds. In the first the name was empty at the
    // start, so any file found at the commit is already a change; in the second it is another file
    // than the one that stood there.
    auto rewritten = this->Rewrite(kLayout, "new bytes", nullptr,
                                   [&] { ground.ReplaceWithNewFile(kLayout, "their bytes"); });
    ASSERT_EQ(rewritten.begun, kHostOk);
    EXPECT_TRUE(rewritten.outcome.changed);
    EXPECT_EQ(ground.Read(kLayout), "their bytes");
    EXPECT_EQ(this->SystemNames(), std::vector<std::string>{"KBDSP.KBD"});
  }
}

// The rewrite as the update run makes it, read and then replaced through the file services,
// with each host call failing in turn: the error comes through and the old bytes stay unless
// the failure came after the rename, which is then no failure of the rewrite but a notice
// (the folder's flush). Nothing is left behind.
TYPED_TEST_P(HostFilesContract, AFailedCallNeverLosesTheOldFile) {
  auto& ground = this->ground;
  // The layout is read whole and closed before it is opened for output, and each run gets fresh
  // services, so no state passes from one injected failure to the next.
  auto rewrite = [&](HostFiles& host, FileFacts* facts) {
    FileServices files(host, ground.Path(""));
    // ErrorOf turns a raised error into its number, 0 for none, so the facts can be copied after a
    // failure as well.
    int error = ErrorOf([&] {
      files.OpenFile(FileMode::kBinary, 1, kDosLayout);
      files.ReadBytes(static_cast<int>(files.FileLength(1)), 1);
      files.CloseFile(1);
      files.OpenFile(FileMode::kOutput, 3, kDosLayout);
      files.WriteBytes(3, ByteString("new bytes"));
      // The second write makes room for a failure between the two: the file must never be seen
      // holding "new bytes" alone.
      files.WriteBytes(3, ByteString(" and more"));
      files.CloseFile(3);
    });
    *facts = files.facts();
    return error;
  };
  // Counts the rounds that kept the old file at index 0 and those that renamed at index 1.
  int outcomes[2] = {0, 0};
  // Round k lets the k-th host call fail. The loop has no bound of its own: it ends at the first k
  // beyond the last call, so if the rewrite made 20 calls, round 21 would find no failure and
  // stop.
  for (int k = 1;; ++k) {
    SCOPED_TRACE(k);
    // Needed in each round, because a failure after the rename leaves the new bytes in place.
    ground.Put(kLayout, "old bytes");
    FaultyHostFiles faulty(ground.host(), k, kMediaError);
    FileFacts facts;
    int error = rewrite(faulty, &facts);
    if (!faulty.FailedCall()) break;  // every call has had its turn
    SCOPED_TRACE(HostCallName(*faulty.FailedCall()));
    bool renamed = faulty.Committed();
    EXPECT_EQ(error, renamed ? 0 : kMediaError) << "once renamed, the rewrite has happened";
    ++outcomes[renamed];
    const std::vector<FaultyHostFiles::Call>& log = faulty.Log();
    // Looks only at the calls before the failing one, which is entry k - 1: for k = 5 that is
    // entries 0 to 3. This is a narrower question than renamed, which is also true if a failure
    // that does no harm came first and the rename followed.
    bool after_rename = std::any_of(log.begin(), log.begin() + (k - 1), [](const auto& call) {
      return call.what == HostCall::kRename && call.status == kHostOk;
    });
    if (after_rename) {
      // The flush of the folder failed, or its release, which the flush needs.
      EXPECT_EQ(facts.not_flushed, ground.Path(kLayout));
      EXPECT_EQ(facts.flush_failure, kMediaError);
    } else {
      EXPECT_EQ(facts.not_flushed, "");
    }
    // The staging file must be removed even when the failing call was part of the clean-up path,
    // or it would have to be listed here.
    EXPECT_TRUE(facts.staging_left.empty());
    EXPECT_EQ(ground.Read(kLayout), renamed ? "new bytes and more" : "old bytes");
    EXPECT_EQ(this->SystemNames(), std::vector<std::string>{"KBDSP.KBD"});
    if (auto open = ground.OpenHandles()) {
      EXPECT_EQ(*open, 0);
    }
  }
  // Both counts must be above zero, or the loop would have passed without trying one of the two
  // sides of the rename.
  EXPECT_GT(outcomes[0], 0);
  EXPECT_GT(outcomes[1], 0) << "a failure after the rename was injected too";
}

TYPED_TEST_P(HostFilesContract, TheSameFileIsKnownByWhatItIsNotByItsName) {
  auto& drive = this->drive;
  this->ground.Put(kLayout, "same size");
  // The two files have the same bytes and size, so comparing contents would call them one file.
  this->ground.Put(kSystem + "/KBDPO.KBD", "same size");
  std::string layout = this->At(kLayout);
  EXPECT_TRUE(drive.SameFile(layout, layout));
  EXPECT_FALSE(drive.SameFile(layout, this->At(kSystem + "/KBDPO.KBD")));
  // A missing file is the same as none: the answer is false and not an error.
  EXPECT_FALSE(drive.SameFile(layout, this->At(kSystem + "/MISSING.KBD")));
  if (this->ground.PutLink("LINK.KBD", kLayout)) {
    EXPECT_TRUE(drive.SameFile(this->At("LINK.KBD"), layout)) << "links are followed";
  }
}

// A folder made in a folder held open, once; what stands at the name is never replaced.
TYPED_TEST_P(HostFilesContract, AFolderIsMadeOnceAndNothingElseIsOverwritten) {
  HostFiles& host = this->ground.host();
  this->ground.Put("file", "bytes");
  HostFiles::Handle folder = -1;
  std::string name;
  // Opens the folder that holds "made", which need not exist itself, and hands back the last name.
  // The calls below are relative to that open folder.
  ASSERT_EQ(host.OpenFolderOf(this->At("made"), &folder, &name), kHostOk);
  EXPECT_EQ(host.CreateFolder(folder, name), kHostOk);
  EXPECT_EQ(host.CreateFolder(folder, name), kFileExists);
  EXPECT_EQ(host.CreateFolder(folder, "file"), kFileExists);
  if (this->ground.PutLink("link", "nowhere")) {
    // The link's own name is taken. A check that followed it would find nothing there and go on to
    // create.
    EXPECT_EQ(host.CreateFolder(folder, "link"), kFileExists) << "a link to nothing too";
  }
  EXPECT_EQ(host.Close(folder), kHostOk);
  EXPECT_EQ(this->ground.Read("file"), "bytes");
  EXPECT_TRUE(this->ground.List("made").empty());
  // A file goes in it as in any folder.
  this->ground.Put("made/inside", "more");
  EXPECT_EQ(this->ground.Read("made/inside"), "more");
}

// One file has one full path, however it is named: through a link, or missing under a
// folder that exists.
TYPED_TEST_P(HostFilesContract, AFileHasOneFullPathHoweverItIsNamed) {
  HostFiles& host = this->ground.host();
  this->ground.Put(kLayout, "bytes");
  std::string full;
  ASSERT_EQ(host.FullPath(this->At(kLayout), &full), kHostOk);
  std::string again;
  // Going up and down again must be resolved, so that full paths can be compared as strings.
  EXPECT_EQ(host.FullPath(this->At(kSystem + "/../SYSTEM/KBDSP.KBD"), &again), kHostOk);
  EXPECT_EQ(again, full);
  if (this->ground.PutLink("LINK.KBD", this->At(kLayout))) {
    EXPECT_EQ(host.FullPath(this->At("LINK.KBD"), &again), kHostOk);
    EXPECT_EQ(again, full) << "links are followed";
  }
  ASSERT_EQ(host.FullPath(this->At(kSystem + "/MISSING.KBD"), &again), kHostOk);
  // Cuts the nine characters of KBDSP.KBD from the known path and puts the missing name there: the
  // folder part is resolved in the same way whether or not the file exists.
  EXPECT_EQ(again, full.substr(0, full.size() - std::string("KBDSP.KBD").size()) + "MISSING.KBD");
  EXPECT_EQ(host.FullPath(this->At("NOFOLDER/X.KBD"), &again), kPathNotFound);
}

// A drive that follows no link refuses one at a file's name, for reading and for writing.
TYPED_TEST_P(HostFilesContract, ADriveOfNoLinksRefusesThem) {
  // The rule on links belongs to the drive and not to the host: this one shares its host with the
  // fixture's drive, which follows them.
  FolderDrive strict(this->ground.host(), FolderDrive::Links::kRefused);
  this->ground.Put(kLayout, "bytes");
  if (!this->ground.PutLink("LINK.KBD", this->At(kLayout))) GTEST_SKIP() << "no links here";
  Drive::Handle handle = -1;
  EXPECT_EQ(strict.OpenRead(this->At("LINK.KBD"), Drive::Reading::kFile, &handle, nullptr),
            kAccessDenied);
  EXPECT_EQ(strict.LastFailureCause().kind, FailureCause::Kind::kLinkRefused);
  EXPECT_EQ(strict.BeginReplace(this->At("LINK.KBD"), nullptr, &handle), kAccessDenied);
  // Neither the target nor the link may be touched by the refused replace.
  EXPECT_EQ(this->ground.Read(kLayout), "bytes");
  EXPECT_TRUE(this->ground.IsLink("LINK.KBD"));
}

// A new TYPED_TEST_P must be added to this list; googletest checks the names against the tests
// defined above.
REGISTER_TYPED_TEST_SUITE_P(HostFilesContract, MissingThingsAndFoldersAreTheirOwnErrors,
                            AFolderIsMadeOnceAndNothingElseIsOverwritten,
                            AFileHasOneFullPathHoweverItIsNamed, ADriveOfNoLinksRefusesThem,
                            TheReadOnlyMarkRefusesEveryWrite,
                            AWholeFileComesInOneReadAndItsSizeIsKnown,
                            TheOldFileStaysWholeUntilTheCommit, ARewriteOfAMissingFileCreatesIt,
                            ALinkStaysALinkAndItsTargetIsReplaced, ADanglingLinkIsRefusedAndNamed,
                            ALinkLoopIsNamedAsALoop, TheFileReadIsReplacedOnlyIfItIsStillThere,
                            AReplaceKeepsToWhatStoodThereAtItsStart,
                            AFailedCallNeverLosesTheOldFile,
                            TheSameFileIsKnownByWhatItIsNotByItsName);

}  // namespace deadkeys::contract
