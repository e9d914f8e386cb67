// The history store on the in-memory host: entries kept and read back, the same old bytes kept
// once, the newest 50 entries per file, an entry withdrawn with what it alone kept, and the
// store refused where it cannot be written, leaving nothing of the entry. And where the store
// is, from the environment.
#include "services/files/history_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/files/history_place.h"
#include "services/host/environment.h"
#include "services/text/sha256.h"
#include "support/faulty_host_files.h"
#include "support/memory_host_files.h"

namespace deadkeys {
namespace {

const std::string kFolder = "/home/u/.local/state/deadkeys";
const std::string kLayout = "/c/WINDOWS/SYSTEM/KBDSP.KBD";

// Both digests are computed from the strings given, so the old bytes later handed to Keep must be
// the same string as old_bytes here. The two entry counts, 30 and 55, are fixed: comparisons
// between entries built here turn on time, program and digests alone.
HistoryEntry EntryFor(const std::string& old_bytes, const std::string& new_bytes,
                      std::int64_t time = 1000, const std::string& program = "deadkeys") {
  return {time, program, Sha256Hex(old_bytes), Sha256Hex(new_bytes), 30, 55};
}

class HistoryStoreTest : public ::testing::Test {
 protected:
  HistoryStoreTest() { host_.PutFile(kLayout, "new"); }

  // The empty first field of HistoryFile means a file of the host itself rather than one inside a
  // disk image. A test that will not withdraw the entry leaves kept null, and a throwaway takes
  // its place.
  std::optional<std::string> Keep(const std::string& path, const HistoryEntry& entry,
                                  const std::string& old_bytes, KeptEntry* kept = nullptr) {
    KeptEntry ignored;
    return store_.Keep(HistoryFile{"", path}, entry, old_bytes, kept ? kept : &ignored);
  }
  // A read that fails is reported but does not stop the test, so callers that index the result
  // check its size first.
  std::vector<HistoryEntry> Entries(const std::string& path) {
    std::vector<HistoryEntry> entries;
    EXPECT_EQ(store_.Entries(HistoryFile{"", path}, &entries), std::nullopt);
    return entries;
  }
  // Lists the store's own folder by kind of file: ".old" for kept copies, ".history" for the list
  // of entries of one file.
  std::vector<std::string> Kept(const std::string& suffix) const {
    std::vector<std::string> names;
    for (const std::string& name : host_.Names(kFolder)) {
      if (name.ends_with(suffix)) names.push_back(name);
    }
    return names;
  }

  // Members are constructed in the order they are declared, so host_ has to stand before store_,
  // which is handed it.
  MemoryHostFiles host_;
  HistoryStore store_{host_, kFolder};
};

TEST_F(HistoryStoreTest, KeepsEntriesOldestFirstWithTheOldBytesUnderTheirDigest) {
  ASSERT_EQ(Keep(kLayout, EntryFor("old", "new", 1000), "old"), std::nullopt);
  // The two entries chain as real rewrites do: the old bytes of this one, "new", are what the
  // first one wrote.
  ASSERT_EQ(Keep(kLayout, EntryFor("new", "newer", 2000, "kbdtable apply"), "new"), std::nullopt);
  std::vector<HistoryEntry> entries = Entries(kLayout);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0], EntryFor("old", "new", 1000));
  EXPECT_EQ(entries[1], EntryFor("new", "newer", 2000, "kbdtable apply"));
  // A copy is named by the digest of its own content plus ".old", which is how an entry, holding
  // only the digest, leads back to the bytes.
  EXPECT_EQ(host_.FileBytes(kFolder + "/" + Sha256Hex("old") + ".old"), "old");
  std::string bytes;
  EXPECT_EQ(store_.OldBytes(entries[1], &bytes), std::nullopt);
  EXPECT_EQ(bytes, "new");
  EXPECT_TRUE(Entries("/c/WINDOWS/SYSTEM/KBDPO.KBD").empty()) << "another file has its own";
}

TEST_F(HistoryStoreTest, AProgramsNameOfAnyBytesReadsBackAsItWas) {
  // In the history an entry is one line, its fields parted by spaces and the program's name last.
  // A raw line break in the name would end the entry early, and a percent sign or control byte
  // must also survive the trip.
  std::string program = "kbdtable 100% \n\x01 done";
  ASSERT_EQ(Keep(kLayout, EntryFor("old", "new", 1, program), "old"), std::nullopt);
  ASSERT_EQ(Entries(kLayout).size(), 1u);
  EXPECT_EQ(Entries(kLayout)[0].program, program);
}

TEST_F(HistoryStoreTest, TheFileIsFoundUnderAnyOfItsNames) {
  // The history is keyed by the file a path leads to, not by its spelling. The link and the path
  // with ".." must both land in the history that is then read under the plain path.
  host_.PutLink("/c/LINK.KBD", kLayout);
  ASSERT_EQ(Keep("/c/LINK.KBD", EntryFor("old", "new"), "old"), std::nullopt);
  ASSERT_EQ(Keep("/c/WINDOWS/../WINDOWS/SYSTEM/KBDSP.KBD", EntryFor("new", "x"), "new"),
            std::nullopt);
  EXPECT_EQ(Entries(kLayout).size(), 2u);
  // A file in a disk image is another file than the host's of the same name.
  std::vector<HistoryEntry> in_image;
  host_.PutFile("/images/c.img", "");
  EXPECT_EQ(store_.Entries(HistoryFile{"/images/c.img", kLayout}, &in_image), std::nullopt);
  EXPECT_TRUE(in_image.empty());
}

TEST_F(HistoryStoreTest, TheSameOldBytesAreKeptOnce) {
  ASSERT_EQ(Keep(kLayout, EntryFor("same", "a"), "same"), std::nullopt);
  ASSERT_EQ(Keep(kLayout, EntryFor("same", "b"), "same"), std::nullopt);
  ASSERT_EQ(Keep("/c/WINDOWS/SYSTEM/KBDPO.KBD", EntryFor("same", "c"), "same"), std::nullopt);
  // Three entries on two files name one content, so there is one copy but two histories. Sharing
  // like this means a copy may be removed only when no entry of any file names it.
  EXPECT_EQ(Kept(".old"), std::vector<std::string>{Sha256Hex("same") + ".old"});
  EXPECT_EQ(Kept(".history").size(), 2u);
}

TEST_F(HistoryStoreTest, TheNewestFiftyEntriesOfAFileAreKept) {
  // Each rewrite's old bytes are the one before's new ones, and another file shares the first.
  ASSERT_EQ(Keep("/c/WINDOWS/SYSTEM/KBDPO.KBD", EntryFor("v0", "x"), "v0"), std::nullopt);
  // Entry i has time i and keeps "v" plus i. With 52 entries and room for 50, times 0 and 1 fall
  // out, which leaves times 2 to 51.
  for (int i = 0; i < 52; ++i) {
    std::string old_bytes = "v" + std::to_string(i), new_bytes = "v" + std::to_string(i + 1);
    ASSERT_EQ(Keep(kLayout, EntryFor(old_bytes, new_bytes, i), old_bytes), std::nullopt) << i;
  }
  std::vector<HistoryEntry> entries = Entries(kLayout);
  ASSERT_EQ(entries.size(), HistoryStore::kEntriesKept);
  EXPECT_EQ(entries.front().time, 2) << "the two oldest are gone";
  EXPECT_EQ(entries.back().time, 51);
  EXPECT_FALSE(host_.HasFile(kFolder + "/" + Sha256Hex("v1") + ".old")) << "named by no entry";
  EXPECT_TRUE(host_.HasFile(kFolder + "/" + Sha256Hex("v0") + ".old")) << "another file's";
  // The copies v2 to v51 make 50, and v0, still named by the other file's entry, makes 51. Only v1
  // has lost its last entry.
  EXPECT_EQ(Kept(".old").size(), 51u);
}

TEST_F(HistoryStoreTest, AWithdrawnEntryTakesWhatItAloneKept) {
  ASSERT_EQ(Keep(kLayout, EntryFor("first", "second"), "first"), std::nullopt);
  // Keep fills this in with what Withdraw needs to take back that one entry, so it must come from
  // the Keep being withdrawn.
  KeptEntry kept;
  ASSERT_EQ(Keep(kLayout, EntryFor("second", "third"), "second", &kept), std::nullopt);
  // Withdrawing brings the store back to where it stood before the second Keep: the first entry
  // and its copy are untouched.
  store_.Withdraw(kept);
  EXPECT_EQ(Entries(kLayout), std::vector<HistoryEntry>{EntryFor("first", "second")});
  EXPECT_EQ(Kept(".old"), std::vector<std::string>{Sha256Hex("first") + ".old"});

  // The only entry of a file: its history goes with it.
  ASSERT_EQ(Keep("/c/WINDOWS/SYSTEM/KBDPO.KBD", EntryFor("po", "po2"), "po", &kept), std::nullopt);
  store_.Withdraw(kept);
  // The one history and the one copy left are those of kLayout, from the first part of the test.
  EXPECT_EQ(Kept(".history").size(), 1u);
  EXPECT_EQ(Kept(".old").size(), 1u);
}

// What stops the store, each refused with its reason and nothing of the entry left.
TEST_F(HistoryStoreTest, AStoreThatCannotBeWrittenKeepsNothingAndSaysWhy) {
  // The two disk sizes stop the store at different steps. With 2 bytes left the 3 bytes of "old"
  // do not fit. With 10 the copy fits and leaves 7, far too few for an entry with two digests, so
  // a copy already written has to be taken away again.
  struct Case {
    const char* what;
    std::function<void(MemoryHostFiles&)> lay;
    std::string reason;
  } cases[] = {
      {"a file where the store's folder should be",
       [](MemoryHostFiles& host) { host.PutFile(kFolder, "x"); },
       "cannot make the history's folder " + kFolder + ": " + kFolder +
           " is a file where a folder should be: move it away"},
      {"a file where a folder above it should be",
       [](MemoryHostFiles& host) { host.PutFile("/home/u/.local", "x"); },
       "cannot make the history's folder " + kFolder +
           ": /home/u/.local is a file where a folder should be: move it away"},
      {"a full disk", [](MemoryHostFiles& host) { host.SetSpaceLeft(2); },
       "cannot write " + kFolder + "/" + Sha256Hex("old") + ".old (disk full)"},
      {"room for the old bytes only", [](MemoryHostFiles& host) { host.SetSpaceLeft(10); },
       "(disk full)"},
      {"a write-protected medium", [](MemoryHostFiles& host) { host.SetWriteProtected(true); },
       "medium write-protected"},
      {"a link where the history of the file should be",
       [](MemoryHostFiles& host) {
         host.AddFolder(kFolder);
         // The name of a history is the digest of the image's path, a line break and the file's
         // path. The image is empty here, so the text starts with the line break. With any other
         // key the link would lie where Keep does not look, and the case would test nothing.
         std::string key = Sha256Hex("\n" + kLayout);
         host.PutLink(kFolder + "/" + key + ".history", "/c/elsewhere");
       },
       "it is a symbolic link, and no link is followed there: remove it"},
      {"a history of another kind",
       [](MemoryHostFiles& host) {
         // A file with the right name but foreign content is refused, not overwritten: it may
         // belong to someone else.
         host.PutFile(kFolder + "/" + Sha256Hex("\n" + kLayout) + ".history", "not mine\n");
       },
       "is not a history this program wrote: move it away"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryHostFiles host;
    host.PutFile(kLayout, "new");
    // The obstacle is laid after the layout file is in place and before the store is first used,
    // on a fresh host for each case so that none affects the next.
    c.lay(host);
    HistoryStore store(host, kFolder);
    KeptEntry kept;
    std::optional<std::string> reason =
        store.Keep(HistoryFile{"", kLayout}, EntryFor("old", "new"), "old", &kept);
    ASSERT_TRUE(reason.has_value());
    EXPECT_NE(reason->find(c.reason), std::string::npos) << *reason;
    for (const std::string& name : host.Names(kFolder)) {
      EXPECT_FALSE(name.ends_with(".old")) << "left: " << name;
    }
    // The link's target does not exist beforehand, so its presence here would mean that the store
    // had written through the link.
    EXPECT_FALSE(host.HasFile("/c/elsewhere")) << "no link followed";
  }
}

// One host call fails, any one: the entry is kept whole, or nothing of it is left.
TEST_F(HistoryStoreTest, AFailureAtAnyHostCallKeepsTheWholeEntryOrNothing) {
  // A first run without a fault counts the host calls of one Keep. The loop then repeats the same
  // Keep on a fresh host once per call, failing call k, so a call added to Keep later is covered
  // without touching this test.
  int calls = 0;
  {
    MemoryHostFiles host;
    host.PutFile(kLayout, "new");
    FaultyHostFiles counting(host);
    HistoryStore store(counting, kFolder);
    KeptEntry kept;
    ASSERT_EQ(store.Keep(HistoryFile{"", kLayout}, EntryFor("old", "new"), "old", &kept),
              std::nullopt);
    calls = counting.Calls();
  }
  // Guards against a loop that passes because it hardly ran: a count near zero would mean the
  // calls were not being counted.
  ASSERT_GT(calls, 10);
  for (int k = 1; k <= calls; ++k) {
    SCOPED_TRACE("call " + std::to_string(k));
    MemoryHostFiles host;
    host.PutFile(kLayout, "new");
    FaultyHostFiles faulty(host, k, kMediaError);
    HistoryStore store(faulty, kFolder);
    KeptEntry kept;
    std::optional<std::string> reason =
        store.Keep(HistoryFile{"", kLayout}, EntryFor("old", "new"), "old", &kept);
    // Reads through the plain host rather than the faulty one, so the injected fault cannot
    // disturb the check itself.
    HistoryStore reader(host, kFolder);
    std::vector<HistoryEntry> entries;
    EXPECT_EQ(reader.Entries(HistoryFile{"", kLayout}, &entries), std::nullopt);
    // Keep may succeed in spite of the fault, for instance if the failed call was not essential,
    // so both outcomes are accepted. What is refused is a mixture: a reason together with an
    // entry, or an entry whose copy cannot be read.
    if (reason) {
      EXPECT_TRUE(entries.empty()) << *reason;
    } else {
      ASSERT_EQ(entries.size(), 1u);
      std::string bytes;
      EXPECT_EQ(reader.OldBytes(entries[0], &bytes), std::nullopt);
    }
    for (const std::string& name : host.Names(kFolder)) {
      // Any other ending would be a staging file left behind. A history file may remain after a
      // refusal, as long as it reads as having no entries, which was checked above.
      EXPECT_TRUE(name.ends_with(".history") || name.ends_with(".old")) << "left: " << name;
      EXPECT_FALSE(reason && name.ends_with(".old")) << "left: " << name;
    }
    // Holds for each k: a failure halfway must still close what was opened before it.
    EXPECT_EQ(host.OpenHandles(), 0);
  }
}

// Two runs that write one file's history at once: the one that finds the history changed
// since it read it keeps nothing, and the other's entry stands.
TEST_F(HistoryStoreTest, AHistoryChangedMeanwhileIsNotOverwritten) {
  ASSERT_EQ(Keep(kLayout, EntryFor("a", "b", 1), "a"), std::nullopt);
  FaultyHostFiles racing(host_);
  const std::string index = kFolder + "/" + Sha256Hex("\n" + kLayout) + ".history";
  // Doubles as the flag that the other run has already written: while it is empty, the hook below
  // has not yet acted.
  std::string theirs;
  // The hook gets the number of the call just made, counted from 1, hence the index call - 1 in
  // the log. It changes the file through host_, not through racing, so its own work is not logged
  // and does not set the hook off again.
  racing.after_call = [&](int call) {
    // Once this run has read the history, another one adds its entry.
    if (!theirs.empty() || racing.Log()[call - 1].what != HostCall::kCreateStaging) return;
    // A whole entry line as the store writes it: time, old digest, new digest, entries before,
    // entries after, program. It is added to the history already there, so the other run's file
    // holds two entries.
    theirs = *host_.FileBytes(index) + "2 " + Sha256Hex("b") + " " + Sha256Hex("c") +
             " 1 2 kbdtable apply\n";
    host_.RewriteInPlace(index, theirs);
  };
  HistoryStore store(racing, kFolder);
  KeptEntry kept;
  std::optional<std::string> reason =
      store.Keep(HistoryFile{"", kLayout}, EntryFor("b", "d", 3), "b", &kept);
  ASSERT_TRUE(reason.has_value());
  EXPECT_NE(reason->find("another program changed it meanwhile"), std::string::npos) << *reason;
  // Compared byte for byte, so neither an added entry nor a rewritten one would pass.
  EXPECT_EQ(host_.FileBytes(index), theirs);
  // This copy was written by the run that was refused, which would normally take it away again. It
  // has to look at the history as it is now, not as it first read it, to see that the copy is in
  // use.
  EXPECT_TRUE(host_.HasFile(kFolder + "/" + Sha256Hex("b") + ".old"))
      << "their entry names the same old bytes";
}

TEST_F(HistoryStoreTest, ADamagedCopyIsNoCopy) {
  ASSERT_EQ(Keep(kLayout, EntryFor("old", "new"), "old"), std::nullopt);
  // The damaged copy has the same length, 3 bytes, so only comparing the digest with the entry's
  // can show the change.
  host_.RewriteInPlace(kFolder + "/" + Sha256Hex("old") + ".old", "olD");
  std::string bytes;
  std::optional<std::string> problem = store_.OldBytes(Entries(kLayout)[0], &bytes);
  ASSERT_TRUE(problem.has_value());
  EXPECT_NE(problem->find("is damaged: its bytes are not those that were kept"), std::string::npos);
}

// Which entry took effect is told by what followed it.
TEST(HistoryEntryTest, OnlyAnEntryFollowedByTheBytesItKeptNeverCommitted) {
  // The second argument is the digest of what the file held next. If it equals the entry's old
  // digest, the rewrite never reached the file, unless old and new are the same bytes, when the
  // digest cannot tell and the entry counts as written.
  HistoryEntry entry = EntryFor("old", "new");
  EXPECT_TRUE(NeverCommitted(entry, Sha256Hex("old")));
  EXPECT_FALSE(NeverCommitted(entry, Sha256Hex("new")));
  EXPECT_FALSE(NeverCommitted(entry, Sha256Hex("another program's")));
  EXPECT_FALSE(NeverCommitted(EntryFor("same", "same"), Sha256Hex("same")))
      << "a rewrite that wrote the same bytes took effect";
}

TEST(HistoryPlaceTest, EachHostNamesItsOwnFolder) {
  struct Case {
    // Both places are worked out from the same variables, and an empty folder means that host has
    // none. A relative or empty XDG_STATE_HOME is passed over for HOME, and a separator at the end
    // of a value is not doubled: "/s/" gives "/s/deadkeys".
    std::map<std::string, std::string> variables;
    std::string posix;
    std::string windows;
  } cases[] = {
      {{{"XDG_STATE_HOME", "/s"}, {"HOME", "/h"}}, "/s/deadkeys", ""},
      {{{"XDG_STATE_HOME", "/s/"}}, "/s/deadkeys", ""},
      {{{"XDG_STATE_HOME", "/"}}, "/deadkeys", ""},
      {{{"XDG_STATE_HOME", "relative"}, {"HOME", "/h"}}, "/h/.local/state/deadkeys", ""},
      {{{"XDG_STATE_HOME", ""}, {"HOME", "/h/"}}, "/h/.local/state/deadkeys", ""},
      {{{"LOCALAPPDATA", "C:\\Users\\u\\AppData\\Local"}},
       "",
       "C:\\Users\\u\\AppData\\Local\\deadkeys"},
      {{{"LOCALAPPDATA", "C:\\L\\"}}, "", "C:\\L\\deadkeys"},
      {{}, "", ""},
  };
  for (const Case& c : cases) {
    GivenEnvironment environment(c.variables);
    HistoryPlace posix = PosixHistoryPlace(environment);
    HistoryPlace windows = WindowsHistoryPlace(environment);
    EXPECT_EQ(posix.folder, c.posix);
    EXPECT_EQ(windows.folder, c.windows);
    // Exactly one of folder and problem is filled in, so a caller can test either to know whether
    // there is a place.
    EXPECT_EQ(posix.problem.empty(), !c.posix.empty());
    EXPECT_EQ(windows.problem.empty(), !c.windows.empty());
  }
  EXPECT_EQ(PosixHistoryPlace(GivenEnvironment()).problem,
            "neither XDG_STATE_HOME (an absolute path) nor HOME is set");
  EXPECT_EQ(WindowsHistoryPlace(GivenEnvironment()).problem, "LOCALAPPDATA is not set");
}

}  // namespace
}  // namespace deadkeys
