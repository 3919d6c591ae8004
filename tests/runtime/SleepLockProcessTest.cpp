// SPDX-License-Identifier: Zlib
// While a game runs, the computer is not suspended: the game holds a "sleep"
// lock from logind, here a mock of it on a private bus standing for the
// system bus, and gives it back however it ends.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "../support/ChildProcess.h"
#include "common/BmpWriter.h"
#include "TestGameProcess.h"
#include "../support/VirtualDisplay.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Every wait below gives up after this long: for the bus socket, the mock's first answer, the lock
// and its release, and the game's end.
constexpr auto Patience = 20s;  // start-up on a busy machine
// HeldBy looks for this as the quoted who string among the inhibitors, so the game must take its
// lock under exactly this title.
constexpr const char* GameTitle = "QelEngine test game";

// True only when the file exists and this process may execute it; a missing file and a file
// without execute permission both give false.
bool Installed(const char* program) { return ::access(program, X_OK) == 0; }

// Runs the command through the shell and returns all it wrote to standard output; if the pipe
// cannot be opened the result is empty, and the command's exit status is never looked at.
std::string OutputOf(const std::string& command) {
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        // Reads chunks of up to 512 bytes until fread returns 0, at the end of the output or on an
        // error, and appends each with its exact length.
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
        ::pclose(pipe);
    }
    return output;
}

// A bus daemon of its own with logind's mock on it.
class MockLogind {
public:
    // The bus listens on a socket file named bus in the given folder; the mock and every dbus-send
    // call reach it through this one address.
    explicit MockLogind(const fs::path& folder) : address_("unix:path=" + (folder / "bus").string()) {
        bus_ = std::make_unique<ChildProcess>(ChildProcess::Options{
            {"/usr/bin/dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + address_},
            {},
            "",
            (folder / "bus.log").string(),
            false});
        // The socket appears only once the daemon listens; if it does not appear in time, the
        // constructor returns with ready_ false and no mock started, and Log then says no bus.
        if (!VirtualDisplay::WaitUntil(Patience, [&] { return fs::exists(folder / "bus"); })) return;
        // DBUS_SYSTEM_BUS_ADDRESS makes the private bus the mock's system bus, and each call it
        // receives goes to calls.log in the same folder.
        logind_ = std::make_unique<ChildProcess>(
            ChildProcess::Options{{"/usr/bin/python3", "-m", "dbusmock", "--template", "logind", "--logfile",
                                   (folder / "calls.log").string()},
                                  {{"DBUS_SYSTEM_BUS_ADDRESS", address_}},
                                  "",
                                  (folder / "mock.log").string(),
                                  false});
        // Ready once ListInhibitors gets a reply: dbus-send's reply text starts with method
        // return, while an error or empty output leaves find at some position other than 0.
        ready_ = VirtualDisplay::WaitUntil(Patience, [&] { return Inhibitors().find("method return") == 0; });
    }

    // Checks both dbus programs and the dbusmock package at fixed paths; the tests skip, not fail,
    // when any one is missing.
    static bool Installed() {
        return ::Installed("/usr/bin/dbus-daemon") && ::Installed("/usr/bin/dbus-send") &&
               fs::exists("/usr/lib/python3/dist-packages/dbusmock");
    }
    bool Ready() const { return ready_; }
    const std::string& Address() const { return address_; }
    // The mock's error output, where its start-up problems show; no bus when the socket never
    // appeared and the mock was not started.
    std::string Log() const { return logind_ ? logind_->ErrorText() : "no bus"; }

    // logind's answer to ListInhibitors, as dbus-send prints it; "" without one.
    std::string Inhibitors() const {
        return OutputOf("/usr/bin/dbus-send --bus=" + address_ +
                        " --print-reply --dest=org.freedesktop.login1 /org/freedesktop/login1"
                        " org.freedesktop.login1.Manager.ListInhibitors 2>/dev/null");
    }
    // Finds the quoted who, then searches backwards from it for a sleep string and forwards for a
    // block string, so it matches an inhibitor whose what comes before its who and whose mode
    // comes after.
    bool HeldBy(const std::string& who) const {
        const std::string list = Inhibitors();
        const std::size_t at = list.find("string \"" + who + "\"");
        return at != std::string::npos && list.rfind("string \"sleep\"", at) != std::string::npos &&
               list.find("string \"block\"", at) != std::string::npos;
    }

private:
    std::string address_;
    // The daemon; it is declared before logind_, so it is destroyed after it.
    std::unique_ptr<ChildProcess> bus_;
    // Null when the bus socket never appeared.
    std::unique_ptr<ChildProcess> logind_;
    bool ready_ = false;
};

class SleepLock : public TestGameProcess {
protected:
    // Puts the program in front of the options; the dummy video and audio drivers need no display,
    // and the system bus is whatever address is passed, even one where nothing listens.
    std::unique_ptr<ChildProcess> StartGame(const std::string& busAddress, std::vector<std::string> options) {
        options.insert(options.begin(), QEL_TESTGAME_PROGRAM);
        return std::make_unique<ChildProcess>(ChildProcess::Options{options,
                                                                    {
                                                                        {"SDL_VIDEODRIVER", "dummy"},
                                                                        {"SDL_AUDIODRIVER", "dummy"},
                                                                        {"DBUS_SYSTEM_BUS_ADDRESS", busAddress},
                                                                        {"XDG_RUNTIME_DIR", RuntimeFolder().string()},
                                                                    },
                                                                    root.string(),
                                                                    (root / "stderr").string()});
    }
};

TEST_F(SleepLock, HeldWhileTheGameRunsAndGivenBackHoweverItEnds) {
    if (!MockLogind::Installed()) GTEST_SKIP() << "dbus or python3-dbusmock is missing";
    MockLogind logind(root);
    ASSERT_TRUE(logind.Ready()) << "the mock logind did not start: " << logind.Log();
    enum class End { Close, Terminate, FatalExit };
    const struct {
        const char* name;
        End end;
        int status;
    } cases[] = {{"window closed", End::Close, 0}, {"SIGTERM", End::Terminate, 0}, {"fatal exit", End::FatalExit, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path trigger = root / "end-now";
        // Removed before each start, so a game does not find the previous case's file and end at
        // once.
        fs::remove(trigger);
        // The fatal case hands the trigger to --fatal-when, the others to --close-when; for them,
        // creating the file is what ends the run.
        auto game = StartGame(
            logind.Address(),
            {"--close-after", "0", c.end == End::FatalExit ? "--fatal-when" : "--close-when", trigger.string()});
        // The lock is seen first, so that its later absence is a release by this game and not a
        // lock that never came.
        EXPECT_TRUE(VirtualDisplay::WaitUntil(Patience, [&] { return logind.HeldBy(GameTitle); }))
            << logind.Inhibitors() << game->ErrorText();
        if (c.end == End::Terminate)
            game->Signal(SIGTERM);
        else
            std::ofstream(trigger).put('\n');
        const std::optional<int> status = game->WaitFor(Patience);
        ASSERT_TRUE(status.has_value()) << "the game did not end";
        // WIFEXITED rules out a death by the signal itself: even the SIGTERM case must exit
        // normally, with status 0.
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == c.status) << "wait status " << *status;
        // Polled rather than checked once, giving the mock up to Patience to see the lock
        // released.
        EXPECT_TRUE(VirtualDisplay::WaitUntil(Patience, [&] { return !logind.HeldBy(GameTitle); }))
            << logind.Inhibitors();
    }
}

// A screen saver runs because the person is away: whether the computer then
// sleeps is the system's own idle policy, which a saver must not block.
TEST_F(SleepLock, AScreenSaverLeavesSuspendToTheSystem) {
    if (!MockLogind::Installed()) GTEST_SKIP() << "dbus or python3-dbusmock is missing";
    MockLogind logind(root);
    ASSERT_TRUE(logind.Ready()) << "the mock logind did not start: " << logind.Log();
    fs::create_directories(root / "Art Assets" / "Maps");
    // The --screen-saver run is given a map, saver.bmp, before it starts, as the screen saver
    // tests give theirs.
    bmp24::WriteSolid((root / "Art Assets" / "Maps" / "saver.bmp").string(), 640, 480, 0x2040A0);
    auto game = StartGame(logind.Address(), {"--close-after", "60", "--screen-saver", "s"});
    bool held = false;
    // Polls every 20 ms for as long as the game runs; held latches, so a lock seen even once fails
    // the test.
    while (game->Running()) {
        held = held || logind.HeldBy(GameTitle);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const std::optional<int> status = game->WaitFor(Patience);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0) << game->ErrorText();
    EXPECT_FALSE(held) << logind.Inhibitors();
}

TEST_F(SleepLock, WithoutASystemBusTheGameRunsAndSaysSoInOneLine) {
    // Nothing ever creates the no-bus socket, so the game cannot reach a system bus; --close-after
    // 30 lets it end by itself.
    auto game = StartGame("unix:path=" + (root / "no-bus").string(), {"--close-after", "30"});
    const std::optional<int> status = game->WaitFor(Patience);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0) << game->ErrorText();
    std::ifstream log(root / "Qel.log");
    int lines = 0;
    // Exactly one line in the game's Qel.log may mention suspended: the failure is reported, and
    // reported once.
    for (std::string line; std::getline(log, line);)
        if (line.find("suspended") != std::string::npos) ++lines;
    EXPECT_EQ(lines, 1);
}

}  // namespace
