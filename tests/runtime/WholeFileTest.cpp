// SPDX-License-Identifier: Zlib
// Saves and replays are written whole or not at all: what a killed run left
// beside the file, a folder in the way or a disk that cannot keep the bytes
// never leaves a cut or foreign file in the file's place.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "../support/OpenCounter.h"
#include "foundation/File.h"
#include "platform/FileSync.h"
#include "runtime/ReplayFileInternal.h"
#include "runtime/WholeFileInternal.h"
#include "testing/TestHooks.h"

namespace {

namespace fs = std::filesystem;

std::string Content(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void Put(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

class WholeFileTest : public testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("qel-wholefile-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        qel::FailFileSyncsForTests(0);
        qel::FailFolderSyncForTests(0);
        fs::remove_all(dir);
    }

    static bool WriteNew(const fs::path& path) {
        return WriteWholeFile(path.string().c_str(), [](File& file) { file.Write("new", 3); });
    }

    fs::path dir;
};

TEST_F(WholeFileTest, OnlyRegularFilesOpenForReading) {
    Put(dir / "save.sav", "QEL_SAR");
    fs::create_directories(dir / "folder.sav");
    fs::create_symlink(dir / "save.sav", dir / "link.sav");
    ASSERT_EQ(::mkfifo((dir / "pipe.sav").c_str(), 0600), 0);
    // With a writer at its other end a pipe opens at once, and a read from it
    // would wait for bytes that never come.
    const int writer = ::open((dir / "pipe.sav").c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    const struct {
        const char* name;
        bool opens;
    } cases[] = {
        {"save.sav", true}, {"link.sav", true}, {"folder.sav", false}, {"pipe.sav", false}, {"missing.sav", false}};
    for (const auto& c : cases) EXPECT_EQ(CanOpenForReading((dir / c.name).string().c_str()), c.opens) << c.name;
    ::close(writer);
}

// A replay or the state it is copied from is checked and read through one
// descriptor: nothing put in its place between a check and an open (a pipe
// that would never end) is read instead. A pipe, with a writer or without,
// is refused at once.
TEST_F(WholeFileTest, ReplaysAndCopiedStatesAreReadThroughOneOpenAndNoPipeIsWaitedOn) {
    const std::string noInput("QEL_REP\0\0\0\0\0\0\0\0\0\0\0\0", 19);
    Put(dir / "run.rep", noInput);
    ASSERT_EQ(::mkfifo((dir / "pipe.rep").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((dir / "open pipe.rep").c_str(), 0600), 0);
    const int writer = ::open((dir / "open pipe.rep").c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    OpenCounter counter(dir.string());
    ASSERT_TRUE(counter.Watching());
    const std::string copy = (dir / "copy.sat").string();
    const struct {
        const char* name;
        bool read;
        int opens;  // each time: a pipe is opened without blocking, then refused
    } cases[] = {{"run.rep", true, 1}, {"pipe.rep", false, 1}, {"open pipe.rep", false, 1}, {"missing.rep", false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (dir / c.name).string();
        ReplayFile replay;
        EXPECT_EQ(replay.Read(path.c_str()), c.read);
        EXPECT_EQ(counter.Opens(c.name), c.opens) << "by the replay's read";
        EXPECT_EQ(CopyWholeFile(path.c_str(), copy.c_str()), c.read);
        EXPECT_EQ(counter.Opens(c.name), c.opens) << "by the copy";
        if (c.read) {
            EXPECT_EQ(Content(copy), noInput);
        }
    }
    ::close(writer);
}

TEST_F(WholeFileTest, AFileIsReplacedWholeOrKeptAsItWas) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& file)> before;  // the old file is "old"
        bool written;
    };
    const Case cases[] = {
        {"nothing in the way", [](const fs::path&) {}, true},
        {"a leftover temporary", [](const fs::path& f) { Put(f.string() + ".part", "a longer leftover"); }, true},
        {"a leftover link to another file",
         [](const fs::path& f) { fs::create_symlink(f.parent_path() / "other", f.string() + ".part"); }, true},
        {"an empty leftover folder", [](const fs::path& f) { fs::create_directory(f.string() + ".part"); }, true},
        {"a folder with files in the temporary's place",
         [](const fs::path& f) { fs::create_directories(fs::path(f.string() + ".part") / "inside"); }, false},
        {"a disk that cannot keep the bytes", [](const fs::path&) { qel::FailFileSyncsForTests(1); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir / "save.sav";
        Put(file, "old");
        Put(dir / "other", "another file");
        c.before(file);
        EXPECT_EQ(WriteNew(file), c.written);
        EXPECT_FALSE(fs::is_symlink(file));
        EXPECT_EQ(Content(file), c.written ? "new" : "old");
        EXPECT_EQ(Content(dir / "other"), "another file");
        if (c.written) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(file.string() + ".part")));
        }
        qel::FailFileSyncsForTests(0);
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
}

TEST_F(WholeFileTest, AFileThatCannotTakeItsPlaceIsNotWrittenAtAll) {
    struct Case {
        const char* name;
        fs::path file;
    };
    const Case cases[] = {
        {"a folder in the file's place", dir / "taken"},
        {"a folder that does not exist", dir / "missing" / "save.sav"},
    };
    fs::create_directories(dir / "taken" / "inside");
    Put(dir / "source", "source");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(WriteNew(c.file));
        EXPECT_FALSE(CopyWholeFile((dir / "source").string().c_str(), c.file.string().c_str()));
        EXPECT_FALSE(fs::exists(c.file.string() + ".part"));
    }
    EXPECT_TRUE(fs::is_directory(dir / "taken" / "inside"));
}

TEST_F(WholeFileTest, APairIsWrittenBeforeEitherTakesItsPlace) {
    Put(dir / "run.sar", "old state");
    Put(dir / "run.rep", "old input");
    Put(dir / "state", "new state");
    {
        PendingFile state((dir / "run.sar").string().c_str()), input((dir / "run.rep").string().c_str());
        ASSERT_TRUE(state.CopyFrom((dir / "state").string().c_str()));
        ASSERT_TRUE(input.Write([](File& file) { file.Write("new input", 9); }));
        EXPECT_EQ(Content(dir / "run.sar"), "old state");
        EXPECT_EQ(Content(dir / "run.rep"), "old input");
        EXPECT_TRUE(state.Commit());
        EXPECT_EQ(Content(dir / "run.sar"), "new state");
        // Never committed: the temporary goes, the old file stays.
    }
    EXPECT_EQ(Content(dir / "run.rep"), "old input");
    EXPECT_FALSE(fs::exists(dir / "run.rep.part"));
}

TEST_F(WholeFileTest, AFolderThatCannotKeepTheRenameIsReported) {
    const fs::path file = dir / "save.sav";
    Put(file, "old");
    qel::FailFolderSyncForTests(1);
    EXPECT_FALSE(WriteNew(file)) << "the save may not outlast a power cut";
    EXPECT_FALSE(fs::exists(file.string() + ".part"));
    EXPECT_TRUE(WriteNew(file));
    EXPECT_EQ(Content(file), "new");
}

// The running game's own states are never flushed: a disk that would refuse
// the flushes lets them through, and still refuses the player's save after.
TEST_F(WholeFileTest, AStateOfThisRunIsReplacedWholeWithoutFlushing) {
    const fs::path state = dir / "state.sat", save = dir / "save.sav";
    Put(state, "old");
    Put(save, "old");
    Put(dir / "source", "copied");
    qel::FailFileSyncsForTests(1);
    qel::FailFolderSyncForTests(1);
    EXPECT_TRUE(WriteWholeFile(
        state.string().c_str(), [](File& file) { file.Write("new", 3); }, Lasting::ThisRun));
    EXPECT_EQ(Content(state), "new");
    EXPECT_TRUE(CopyWholeFile((dir / "source").string().c_str(), state.string().c_str(), Lasting::ThisRun));
    EXPECT_EQ(Content(state), "copied");
    EXPECT_FALSE(fs::exists(state.string() + ".part"));
    EXPECT_FALSE(WriteNew(save)) << "the player's save still waits for the disk";
    EXPECT_EQ(Content(save), "old");
}

// A state of this run keeps its last content aside, and its next write takes
// that file over, written from its start and cut where it ends. Only a
// regular file that nothing else links to is taken over: a file linked to
// another, a link, or a folder left there keep what they lead to.
TEST_F(WholeFileTest, AStateOfThisRunTakesOverItsOldContentOnlyWhereNothingElseHoldsIt) {
    const fs::path state = dir / "state.sat", aside = dir / "state.sat.part.old", other = dir / "other";
    struct Case {
        const char* name;
        std::function<void()> leave;
        bool folderStays;
    };
    const Case cases[] = {
        {"no old state", [] {}, false},
        {"an old state", [&] { Put(state, "old state"); }, false},
        {"a file a killed run left aside", [&] { Put(state, "old state"), Put(aside, "killed run's"); }, false},
        {"aside, a file linked to another",
         [&] { Put(state, "old state"), Put(other, "other's"), fs::create_hard_link(other, aside); }, false},
        {"aside, a link to another file",
         [&] { Put(state, "old state"), Put(other, "other's"), fs::create_symlink(other, aside); }, false},
        {"aside, a folder", [&] { Put(state, "old state"), fs::create_directories(aside / "inside"); }, true},
    };
    const auto write = [&state](const std::string& text) {
        return WriteWholeFile(
            state.string().c_str(), [&text](File& file) { file.Write(text.data(), int(text.size())); },
            Lasting::ThisRun);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.leave();
        const bool hadState = fs::exists(state), hasOther = fs::exists(other);
        EXPECT_TRUE(write("new state, longer"));
        EXPECT_EQ(Content(state), "new state, longer");
        EXPECT_EQ(hasOther ? Content(other) : "", hasOther ? "other's" : "");
        if (c.folderStays) {
            EXPECT_TRUE(fs::is_directory(aside / "inside"));
        } else if (hadState) {
            EXPECT_EQ(Content(aside), "old state");
        }
        EXPECT_TRUE(write("short"));
        EXPECT_EQ(Content(state), "short");
        EXPECT_EQ(c.folderStays ? "" : Content(aside), c.folderStays ? "" : "new state, longer");
        EXPECT_EQ(hasOther ? Content(other) : "", hasOther ? "other's" : "");
        EXPECT_FALSE(fs::exists(state.string() + ".part"));
        RemoveFileOfThisRun(state.string().c_str());
        EXPECT_FALSE(fs::exists(state));
        EXPECT_EQ(fs::exists(aside), c.folderStays);
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
}

// A state of this run replaced while it keeps a content aside retires that
// content: it is removed three frames later, not in the replacing frame, and
// at the end of the run at the latest. One a killed run left retired is
// replaced; a link retired is removed, never the file it leads to.
TEST_F(WholeFileTest, AStateOfThisRunRemovesItsOlderContentThreeFramesLaterOrAtTheEnd) {
    const fs::path state = dir / "state.sat", retired = dir / "state.sat.part.gone", source = dir / "run.sar",
                   other = dir / "other";
    struct Case {
        const char* name;
        std::function<void()> leave;
        bool runEnds;
    };
    const auto write = [&state](const std::string& text) {
        return WriteWholeFile(
            state.string().c_str(), [&text](File& file) { file.Write(text.data(), int(text.size())); },
            Lasting::ThisRun);
    };
    const Case cases[] = {
        {"frames pass", [&] { write("first"), write("second"); }, false},
        {"the run ends first", [&] { write("first"), write("second"); }, true},
        {"a killed run left one retired", [&] { write("first"), write("second"), Put(retired, "killed run's"); },
         false},
        {"aside, a link to another file",
         [&] { write("first"), Put(other, "other's"), fs::create_symlink(other, dir / "state.sat.part.old"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Put(source, "copied");
        c.leave();
        const bool throughLink = fs::exists(other);
        ASSERT_TRUE(CopyWholeFile(source.string().c_str(), state.string().c_str(), Lasting::ThisRun));
        EXPECT_EQ(Content(state), "copied");
        EXPECT_EQ(throughLink ? fs::read_symlink(retired) : fs::path(Content(retired)),
                  throughLink ? other : fs::path("first"));
        if (c.runEnds) {
            RemoveFileOfThisRun(state.string().c_str());
            EXPECT_FALSE(fs::exists(fs::symlink_status(retired)));
        }
        for (int frame = 1; frame <= 3; ++frame) {
            EXPECT_EQ(fs::exists(fs::symlink_status(retired)), !c.runEnds) << "frame " << frame;
            RemoveRetiredFilesOfThisRun();
        }
        EXPECT_FALSE(fs::exists(fs::symlink_status(retired)));
        EXPECT_EQ(throughLink ? Content(other) : "", throughLink ? "other's" : "");
        RemoveFileOfThisRun(state.string().c_str());
        fs::remove(source);
        fs::remove(other);
        EXPECT_TRUE(fs::is_empty(dir));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
}

// However a state of this run is copied, it keeps the bytes it was copied
// with while the source is saved over, and the source keeps its own while the
// state is; a link to the source is taken as the file it names.
TEST_F(WholeFileTest, AStateOfThisRunKeepsTheBytesItWasCopiedWith) {
    for (const bool throughLink : {false, true}) {
        SCOPED_TRACE(throughLink ? "copied through a link" : "copied from the file");
        const fs::path source = dir / "run.sar", state = dir / "state.sat";
        Put(source, "loaded");
        const fs::path from = throughLink ? dir / "link.sar" : source;
        if (throughLink) fs::create_symlink(source, from);
        ASSERT_TRUE(CopyWholeFile(from.string().c_str(), state.string().c_str(), Lasting::ThisRun));
        EXPECT_FALSE(fs::is_symlink(state));
        EXPECT_EQ(Content(state), "loaded");
        ASSERT_TRUE(WriteNew(source));
        EXPECT_EQ(Content(state), "loaded");
        ASSERT_TRUE(WriteWholeFile(
            state.string().c_str(), [](File& file) { file.Write("later", 5); }, Lasting::ThisRun));
        EXPECT_EQ(Content(source), "new");
        EXPECT_EQ(Content(state), "later");
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
}

// A state of this run copied where a killed run left something under its
// temporary's name shares the source's bytes all the same (the leftover
// goes; a link's target stays as it was); a folder with files there refuses
// the copy and leaves the state as it was.
TEST_F(WholeFileTest, AStateOfThisRunIsLinkedPastWhatAKilledRunLeft) {
    const fs::path source = dir / "run.sar", state = dir / "state.sat", temporary = dir / "state.sat.part";
    struct Case {
        const char* name;
        std::function<void()> leave;
        bool copied;
    };
    const Case cases[] = {
        {"nothing", [] {}, true},
        {"a file", [&] { Put(temporary, "a killed run's, longer"); }, true},
        {"a link to another file", [&] { fs::create_symlink(dir / "other", temporary); }, true},
        {"an empty folder", [&] { fs::create_directory(temporary); }, true},
        {"a folder with files", [&] { fs::create_directories(temporary / "inside"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Put(source, "loaded");
        Put(state, "old");
        Put(dir / "other", "another file");
        c.leave();
        EXPECT_EQ(CopyWholeFile(source.string().c_str(), state.string().c_str(), Lasting::ThisRun), c.copied);
        EXPECT_EQ(Content(state), c.copied ? "loaded" : "old");
        EXPECT_EQ(fs::hard_link_count(state), c.copied ? 2u : 1u);
        EXPECT_EQ(Content(dir / "other"), "another file");
        if (c.copied) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(temporary)));
        }
        RemoveFileOfThisRun(state.string().c_str());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
}

TEST_F(WholeFileTest, APairStoppedAtAnyStepNeverLeavesTheNewFirstFileWithTheOldSecond) {
    // The folder syncs mark the steps: stopping at each of them stands for a
    // run killed there.
    for (int step = 0; step <= 4; ++step) {
        SCOPED_TRACE(step);
        Put(dir / "run.sar", "old state");
        Put(dir / "run.rep", "old input");
        Put(dir / "state", "new state");
        bool committed = false;
        {
            PendingFile state((dir / "run.sar").string().c_str()), input((dir / "run.rep").string().c_str());
            ASSERT_TRUE(state.CopyFrom((dir / "state").string().c_str()));
            ASSERT_TRUE(input.Write([](File& file) { file.Write("new input", 9); }));
            qel::FailFolderSyncForTests(step);
            committed = CommitPair(state, input);
        }
        qel::FailFolderSyncForTests(0);
        const std::string state = Content(dir / "run.sar");
        const bool hasInput = fs::exists(dir / "run.rep");
        EXPECT_EQ(committed, step == 0 || step > 3);
        if (committed) {
            EXPECT_EQ(state, "new state");
            EXPECT_EQ(Content(dir / "run.rep"), "new input");
        }
        if (state == "new state" && hasInput) {
            EXPECT_EQ(Content(dir / "run.rep"), "new input");
        }
        EXPECT_FALSE(fs::exists(dir / "run.sar.part"));
        EXPECT_FALSE(fs::exists(dir / "run.rep.part"));
    }
}

TEST_F(WholeFileTest, AWriteBeyondTheFileSizeLimitFailsAndTheProgramGoesOn) {
    const fs::path file = dir / "save.sav";
    Put(file, "old");
    const pid_t child = fork();
    if (child == 0) {
        rlimit limit{16, 16};
        setrlimit(RLIMIT_FSIZE, &limit);
        qel::WritesPastFileSizeLimitFail();
        const bool written =
            WriteWholeFile(file.string().c_str(), [](File& f) { f.Write(std::string(64, 'x').c_str(), 64); });
        _exit(written ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write must report its failure";
    EXPECT_EQ(Content(file), "old");
    EXPECT_FALSE(fs::exists(file.string() + ".part"));
}

}  // namespace
