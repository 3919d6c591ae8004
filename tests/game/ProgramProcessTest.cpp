// SPDX-License-Identifier: Zlib
// The program nolt as a Linux process, run as a launcher runs it: a signal
// ends it, even under a message box; a refused second copy says so and ends
// with a status a script can tell; and its message box works on an X server
// without a window manager, where the keyboard stays on the game's window.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "../support/ChildProcess.h"
#include "../support/OpenCounter.h"
#include "../support/SanitizedBuild.h"
#include "../support/VirtualDisplay.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto Patience = 60s;    // for start-up, level loading and a box's end on a busy machine
constexpr auto MenuFanfare = 5s;  // the Menu takes Return once its fanfare has played

struct Rectangle {
    int left, top, right, bottom;  // inclusive
};

// The colour of the game's point (x, y) of its 640 x 480 frame, wherever the
// window shows it: scaled to fit, its aspect kept, centred.
std::uint32_t GamePoint(const VirtualDisplay::Picture& picture, int x, int y) {
    const double scale = std::min(picture.width / 640.0, picture.height / 480.0);
    return picture.At(int((picture.width - 640 * scale) / 2 + (x + 0.5) * scale),
                      int((picture.height - 480 * scale) / 2 + (y + 0.5) * scale));
}

// A point inside the Menu's cursor, the white arrow beside START; beside LOAD
// it stands a row lower.
constexpr int MenuCursorX = 236, MenuCursorY = 358, MenuRowHeight = 38;
bool CursorWhite(std::uint32_t p) { return (p >> 16) >= 0xE0 && ((p >> 8) & 0xFF) >= 0xE0 && (p & 0xFF) >= 0xE0; }
bool MenuCursorShown(const VirtualDisplay::Picture& picture) {
    return CursorWhite(GamePoint(picture, MenuCursorX, MenuCursorY)) ||
           CursorWhite(GamePoint(picture, MenuCursorX, MenuCursorY + MenuRowHeight));
}

bool BoxGrey(std::uint32_t p) {
    const std::uint32_t r = p >> 16, g = (p >> 8) & 0xFF, b = p & 0xFF;
    return r == g && g == b && r >= 200 && r <= 250;
}

// The box the game draws inside its window: light grey rows (its title bar,
// the margins of its body) far wider than anything grey in the game's pictures.
std::optional<Rectangle> BoxInWindow(const VirtualDisplay::Picture& picture) {
    constexpr int WideRun = 60, TallBox = 20;
    Rectangle box{picture.width, picture.height, -1, -1};
    int rows = 0;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width;) {
            int end = x;
            while (end < picture.width && BoxGrey(picture.At(end, y))) ++end;
            if (end - x >= WideRun) {
                if (box.bottom != y) ++rows;
                box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, end - 1), y};
            }
            x = end + 1;
        }
    }
    if (rows < TallBox) return std::nullopt;
    return box;
}

bool TextDark(std::uint32_t p) { return (p >> 16) < 0x80 && ((p >> 8) & 0xFF) < 0x80 && (p & 0xFF) < 0x80; }

// The box's lines of dark text (its title and its button's label among them),
// and the column of the rightmost dark pixel in it.
struct BoxText {
    int lines = 0, right = -1;
};
BoxText TextIn(const VirtualDisplay::Picture& picture, const Rectangle& box) {
    BoxText text;
    bool inLine = false;
    for (int y = box.top; y <= box.bottom; ++y) {
        bool dark = false;
        for (int x = box.left + 1; x < box.right; ++x)
            if (TextDark(picture.At(x, y))) dark = true, text.right = std::max(text.right, x);
        if (dark && !inLine) ++text.lines;
        inLine = dark;
    }
    return text;
}

// A fresh home, data folder and working directory for each run. The save on
// entering a level cannot be written: the game's data folder is read-only, and
// a folder stands where the save would go, which stops a privileged user as
// well. The working directory is read-only too: the game writes nothing there.
class ProgramProcess : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/nolt-process-XXXXXX";
        root = mkdtemp(pattern);
        for (const char* sub : {"run", "home", "runtime", "data/nolt", "state"}) fs::create_directories(root / sub);
        fs::permissions(root / "runtime", fs::perms::owner_all);
        fs::create_directory(root / "data" / "nolt" / "nolt.sav");
        for (const fs::path& folder : {Run(), root / "data" / "nolt"}) fs::permissions(folder, ReadOnly);
    }
    void TearDown() override {
        // The folders a test made read-only become writable again, to be removed.
        std::error_code ignored;
        for (auto entry = fs::recursive_directory_iterator(root, ignored); entry != fs::recursive_directory_iterator();
             entry.increment(ignored))
            if (entry->is_directory(ignored) && !entry->is_symlink(ignored))
                fs::permissions(entry->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(root, ignored);
    }

    static constexpr fs::perms ReadOnly = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                          fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;

    fs::path Run() const { return root / "run"; }

    // A display name runs the game under that X server; empty: headless.
    std::unique_ptr<ChildProcess> StartGame(const std::string& display, const std::string& errorName,
                                            std::map<std::string, std::string> changed = {},
                                            std::vector<std::string> unset = {}) {
        std::map<std::string, std::string> variables = {
            {"SDL_AUDIODRIVER", "dummy"},
            {"HOME", (root / "home").string()},
            {"XDG_RUNTIME_DIR", (root / "runtime").string()},
            {"XDG_DATA_HOME", (root / "data").string()},
            {"XDG_STATE_HOME", (root / "state").string()},
            {"LSAN_OPTIONS", "suppressions=" QEL_LSAN_SUPPRESSIONS},
        };
        if (display.empty()) {
            variables["SDL_VIDEODRIVER"] = "dummy";
        } else {
            variables["SDL_VIDEODRIVER"] = "x11";
            variables["DISPLAY"] = display;
        }
        for (const auto& [name, value] : moreVariables) variables[name] = value;
        for (const auto& [name, value] : changed) variables[name] = value;
        for (const std::string& name : unset) variables.erase(name);
        return std::make_unique<ChildProcess>(
            ChildProcess::Options{{program}, variables, Run().string(), (root / errorName).string(), false, -1, unset});
    }

    // Waits for the menu to fade in; its colour at (20, 20), 0 when it did not show.
    static std::uint32_t WaitForTheMenu(VirtualDisplay& x, Window window) {
        std::uint32_t menu = 0;
        const bool menuShown = VirtualDisplay::WaitUntil(Patience, [&] {
            const std::uint32_t before = GamePoint(x.Grab(window), 20, 20);
            std::this_thread::sleep_for(300ms);
            return before != 0 && (menu = GamePoint(x.Grab(window), 20, 20)) == before;
        });
        return menuShown ? menu : 0;
    }

    // HOME's own defaults: empty values count as unset. The system libraries'
    // caches go elsewhere, and no session bus is started (its address would
    // be kept under HOME).
    void UseHomesOwnFolders() {
        moreVariables = {{"XDG_DATA_HOME", ""},
                         {"XDG_STATE_HOME", ""},
                         {"XDG_CONFIG_HOME", ""},
                         {"XDG_CACHE_HOME", (root / "cache").string()},
                         {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (root / "no-bus").string()}};
    }

    // Starts the game under the X server and waits until its Menu takes keys:
    // the game's window, 0 when it did not come to that.
    Window StartAtTheMenu(VirtualDisplay& x, std::unique_ptr<ChildProcess>& game) {
        game = StartGame(x.Name(), "game.err");
        const Window window = x.WaitForWindow("NOLT", Patience);
        // The Menu takes keys once its cursor shows, after its fanfare.
        const bool takesKeys =
            window != 0 && WaitForTheMenu(x, window) != 0 &&
            VirtualDisplay::WaitUntil(MenuFanfare + Patience, [&] { return MenuCursorShown(x.Grab(window)); });
        return takesKeys ? window : 0;
    }

    enum class Start { NewGame, LoadTheSave };

    // Chooses START or LOAD in the Menu that takes keys, until the choice has
    // reached the save in HOME's data folder: a new game's level writes it on
    // entry; LOAD reads it.
    static bool ChooseInTheMenu(VirtualDisplay& x, Window window, Start start, const fs::path& home) {
        const fs::path save = home / ".local/share/nolt/nolt.sav";
        OpenCounter opened((home / ".local/share/nolt").string());
        // LOAD is the menu's second row: Down moves the cursor there. A key
        // is pressed again while the cursor shows in the wrong row, or at all.
        auto lastPress = std::chrono::steady_clock::now() - 1h;
        return VirtualDisplay::WaitUntil(Patience, [&] {
            if (start == Start::LoadTheSave ? opened.Opens("nolt.sav") > 0 : fs::is_regular_file(save)) return true;
            const VirtualDisplay::Picture picture = x.Grab(window);
            const bool onStart = CursorWhite(GamePoint(picture, MenuCursorX, MenuCursorY)),
                       onLoad = CursorWhite(GamePoint(picture, MenuCursorX, MenuCursorY + MenuRowHeight));
            if ((onStart || onLoad) && std::chrono::steady_clock::now() - lastPress > 1s) {
                x.PressKey(onStart && start == Start::LoadTheSave ? XK_Down : XK_Return);
                lastPress = std::chrono::steady_clock::now();
            }
            return false;
        });
    }

    // Runs `program` under an X server of its own until the Menu's choice has
    // reached the save, then ends it with SIGTERM: status 0.
    void PlayOnce(Start start, const fs::path& home) {
        VirtualDisplay x;
        REQUIRE_VIRTUAL_DISPLAY(x);
        std::unique_ptr<ChildProcess> game;
        const Window window = StartAtTheMenu(x, game);
        ASSERT_NE(window, 0u) << "no Menu; " << game->ErrorText();
        EXPECT_TRUE(ChooseInTheMenu(x, window, start, home)) << game->ErrorText();
        game->Signal(SIGTERM);
        EXPECT_EQ(game->WaitForEnd("the game, on SIGTERM"), std::optional<int>(0)) << game->ErrorText();
    }

    // True while some process holds the single-instance lock.
    bool LockHeld() const {
        const std::string path = (root / "runtime" / "QEL.lock").string();
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
        ::close(fd);
        return held;
    }

    // Starts the game from its menu with Return once the menu's cursor shows
    // (its fanfare played), and waits for the box that says its save failed;
    // a second passes between presses, so that no press reaches the box.
    std::optional<Rectangle> PlayUntilTheSaveFails(VirtualDisplay& x, Window window) {
        std::optional<Rectangle> box;
        auto lastPress = std::chrono::steady_clock::now() - 1h;
        VirtualDisplay::WaitUntil(MenuFanfare + Patience, [&] {
            const VirtualDisplay::Picture picture = x.Grab(window);
            if ((box = BoxInWindow(picture))) return true;
            if (CursorWhite(picture.At(MenuCursorX, MenuCursorY)) &&
                std::chrono::steady_clock::now() - lastPress > 1s) {
                x.PressKey(XK_Return);
                lastPress = std::chrono::steady_clock::now();
            }
            return false;
        });
        return box;
    }

    fs::path root;
    std::string program = QEL_NOLT_PROGRAM;
    std::map<std::string, std::string> moreVariables;
    uid_t user = 0;  // the game runs as this user; 0: as the test
    gid_t group = 0;
};

// What the game left in a folder.
std::vector<std::string> LeftInFolder(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        names.push_back(name);
    }
    return names;
}

// The save error names the data folder: a long one (here 125 characters,
// where the window holds about 100) is wrapped onto lines inside the box.
TEST_F(ProgramProcess, TheBoxInTheGamesWindowIsCentredAndAnswersReturnAndEscapePressedThere) {
    const fs::path data = root / "a-player's-data-folder" / "with-a-name-long-enough-to-be-wrapped-in-the-box";
    fs::create_directories(data / "nolt" / "nolt.sav");
    fs::permissions(data / "nolt", ReadOnly);
    moreVariables["XDG_DATA_HOME"] = data.string();
    for (KeySym key : {XK_Return, XK_Escape}) {
        SCOPED_TRACE(XKeysymToString(key));
        VirtualDisplay x;
        REQUIRE_VIRTUAL_DISPLAY(x);
        auto game = StartGame(x.Name(), "game.err");
        const Window window = x.WaitForWindow("NOLT", Patience);
        ASSERT_NE(window, 0u) << game->ErrorText();
        const std::optional<Rectangle> box = PlayUntilTheSaveFails(x, window);
        ASSERT_TRUE(box) << "no message box in the game's window; " << game->ErrorText();

        int left = 0, top = 0, width = 0, height = 0;
        ASSERT_TRUE(x.Placement(window, left, top, width, height));
        EXPECT_GT(box->left, 0) << "inside the window";
        EXPECT_LT(box->right, width - 1) << "inside the window";
        EXPECT_NEAR(box->left + box->right, width - 1, 4) << "centred across the window";
        EXPECT_NEAR(box->top + box->bottom, height - 1, 4) << "centred down the window";
        const BoxText text = TextIn(x.Grab(window), *box);
        EXPECT_GE(text.lines, 4) << "the title, two lines of text or more, the button";
        EXPECT_LT(text.right, box->right - 4) << "the text runs to the box's edge";

        x.PressKey(key);
        EXPECT_TRUE(VirtualDisplay::WaitUntil(Patience, [&] { return !BoxInWindow(x.Grab(window)); }))
            << "the key did not close the box";
        EXPECT_TRUE(game->Running()) << "the game goes on after its box";
        game->Signal(SIGTERM);
        EXPECT_TRUE(game->WaitForEnd("the game after its box, on SIGTERM"));
    }
}

// The player resizes the window and ends the game, by a key or a signal: the
// next run opens at that size, so the settings file holds it.
TEST_F(ProgramProcess, TheWindowsSizeIsKeptHoweverTheGameEnds) {
    const struct {
        const char* how;
        int width, height;
        KeySym key;  // 0: SIGTERM
    } cases[] = {{"SIGTERM", 900, 700, 0}, {"Escape", 960, 720, XK_Escape}};
    const fs::path settings = root / "home" / ".config" / "nolt" / "settings.ini";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        fs::remove(settings);
        VirtualDisplay x;
        REQUIRE_VIRTUAL_DISPLAY(x);
        std::unique_ptr<ChildProcess> game;
        const Window window = StartAtTheMenu(x, game);
        ASSERT_NE(window, 0u) << "no Menu; " << game->ErrorText();
        // Asked again until it holds: a game still starting may place its window once more.
        int left = 0, top = 0, width = 0, height = 0;
        ASSERT_TRUE(VirtualDisplay::WaitUntil(Patience,
                                              [&] {
                                                  if (x.Placement(window, left, top, width, height) &&
                                                      width == c.width && height == c.height)
                                                      return true;
                                                  x.Resize(window, c.width, c.height);
                                                  std::this_thread::sleep_for(200ms);
                                                  return false;
                                              }))
            << width << "x" << height;
        std::this_thread::sleep_for(1s);  // the game's next frames take the new size
        if (c.key == 0)
            game->Signal(SIGTERM);
        else
            x.PressKey(c.key);
        EXPECT_EQ(game->WaitForEnd(c.how), std::optional<int>(0)) << game->ErrorText();
        std::ifstream file(settings);
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find("window_width = " + std::to_string(c.width) + " "), std::string::npos) << text;
        EXPECT_NE(text.find("window_height = " + std::to_string(c.height) + " "), std::string::npos) << text;
    }
}

TEST_F(ProgramProcess, ASignalEndsTheGameUnderItsMessageBox) {
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        VirtualDisplay x;
        REQUIRE_VIRTUAL_DISPLAY(x);
        auto game = StartGame(x.Name(), "game.err");
        const Window window = x.WaitForWindow("NOLT", Patience);
        ASSERT_NE(window, 0u) << game->ErrorText();
        ASSERT_TRUE(PlayUntilTheSaveFails(x, window)) << game->ErrorText();

        game->Signal(signal);
        const std::optional<int> status = game->WaitForEnd(strsignal(signal));
        ASSERT_TRUE(status) << "still running a minute after the signal";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "the game's own end, status " << *status;
        EXPECT_EQ(x.FindWindow("NOLT"), 0u);
        EXPECT_EQ(LeftInFolder(Run()), std::vector<std::string>{});
    }
}

TEST_F(ProgramProcess, ASecondCopyEndsWithANonZeroStatusAndSaysWhy) {
    auto first = StartGame("", "first.err");
    ASSERT_TRUE(VirtualDisplay::WaitUntil(Patience, [&] { return LockHeld(); })) << first->ErrorText();

    auto second = StartGame("", "second.err");
    const std::optional<int> status = second->WaitFor(Patience);
    ASSERT_TRUE(status);
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_NE(WEXITSTATUS(*status), 0);
    EXPECT_NE(
        second->ErrorText().find("Exit error.: Cannot create more than one \xE2\x80\x98Qel\xE2\x80\x99 instance.\n"
                                 "nolt is already running: switch to its window, or close it first.\n"),
        std::string::npos)
        << second->ErrorText();
    EXPECT_TRUE(first->Running()) << "the first copy goes on";

    first->Signal(SIGTERM);
    EXPECT_EQ(first->WaitForEnd("the first copy, on SIGTERM"), std::optional<int>(0))
        << "a signal's end is the game's normal end";
}

// A start that cannot run the game says why and ends with a status a launcher
// can tell from success; with no display at all the game must not run unseen
// on a stand-in display for ever. Of an X server the message says whether it
// was not there or refused this user; nothing SDL said about another service
// (its stand-in drivers) is quoted.
TEST_F(ProgramProcess, AStartThatCannotRunTheGameEndsWithANonZeroStatus) {
    struct Case {
        std::string what;
        std::map<std::string, std::string> changed;
        std::vector<std::string> unset;
        std::string says;
    };
    const std::string noDisplay = "Exit error.: Internal error!\nThere is no display to open the window on: ";
    const std::string orSet = ", or set DISPLAY or WAYLAND_DISPLAY to a display that does.\n";
    const std::vector<Case> cases = {
        {"no display",
         {},
         {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"},
         noDisplay + "start the game from a desktop session, or set DISPLAY (an X server's display, such as :0) or "
                     "WAYLAND_DISPLAY.\n"},
        {"no X server there",
         {{"DISPLAY", ":65432"}},
         {"SDL_VIDEODRIVER", "WAYLAND_DISPLAY"},
         noDisplay + "no X server answers at DISPLAY=:65432. Start the game where one runs" + orSet},
        {"no sound device",
         {{"SDL_AUDIODRIVER", "no-such-driver"}},
         {},
         "Exit error.: There is an error in the sound device or no driver was found.\n"},
    };
    const auto check = [&](const std::vector<Case>& table) {
        for (const Case& c : table) {
            SCOPED_TRACE(c.what);
            auto game = StartGame("", "game.err", c.changed, c.unset);
            const std::optional<int> status = game->WaitForEnd(c.what.c_str());
            ASSERT_TRUE(status) << "still running a minute later; " << game->ErrorText();
            EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) != 0) << "status " << *status;
            EXPECT_NE(game->ErrorText().find(c.says), std::string::npos) << game->ErrorText();
            EXPECT_EQ(game->ErrorText().find("devindex"), std::string::npos) << game->ErrorText();
        }
    };
    check(cases);

    // A server that lets in only who holds its key; the game's key is another
    // one, or none (HOME holds no .Xauthority). SDL's own driver is asked for
    // by name, and left to choose.
    VirtualDisplay keyed(VirtualDisplay::NoWindowManager, (root / "server-key").string());
    REQUIRE_VIRTUAL_DISPLAY(keyed);
    const std::string wrongKey = (root / "wrong-key").string();
    ASSERT_TRUE(VirtualDisplay::WriteKeyFile(wrongKey, VirtualDisplay::NewKey()));
    const std::string refused = noDisplay + "the X server at DISPLAY=" + keyed.Name() + " refused this user: ";
    const std::string setKey = ". Set XAUTHORITY to the file that holds the server's key" + orSet;
    check({
        {"a wrong key, SDL's X11 driver asked for",
         {{"DISPLAY", keyed.Name()}, {"SDL_VIDEODRIVER", "x11"}, {"XAUTHORITY", wrongKey}},
         {"WAYLAND_DISPLAY"},
         refused + "XAUTHORITY=" + wrongKey + " holds no key it takes" + setKey},
        {"no key, SDL's driver of its choice",
         {{"DISPLAY", keyed.Name()}},
         {"SDL_VIDEODRIVER", "WAYLAND_DISPLAY", "XAUTHORITY"},
         refused + "XAUTHORITY is not set, and " + (root / "home").string() + "/.Xauthority holds no key it takes" +
             setKey},
    });
}

// Every file under a folder, by its path in it.
std::set<std::string> FilesUnder(const fs::path& folder) {
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (!entry.is_directory()) files.insert(fs::relative(entry.path(), folder).string());
    return files;
}

// Started from another folder, as a menu entry starts it, the game finds its
// art beside the program (as built) or under <prefix>/share/nolt (as
// installed), keeps its save and log in the player's own folders, and
// writes nothing else: not in its working directory, its install tree or the
// rest of HOME. The next run loads the save and keeps the earlier log.
TEST_F(ProgramProcess, TheGameKeepsItsFilesInThePlayersFoldersWhereverItStarts) {
    const fs::path home = root / "home", prefix = root / "prefix";
    fs::create_directories(prefix / "bin");
    fs::create_directories(prefix / "share" / "nolt");
    fs::copy_file(QEL_NOLT_PROGRAM, prefix / "bin" / "nolt");
    fs::create_directory_symlink(fs::path(QEL_NOLT_PROGRAM).parent_path() / "Art Assets",
                                 prefix / "share" / "nolt" / "Art Assets");
    for (const fs::path& folder : {prefix / "share" / "nolt", prefix / "share", prefix / "bin", prefix})
        fs::permissions(folder, ReadOnly);
    const std::set<std::string> installed = FilesUnder(prefix);
    UseHomesOwnFolders();

    for (const bool asInstalled : {false, true}) {
        SCOPED_TRACE(asInstalled ? "installed" : "as built");
        program = asInstalled ? (prefix / "bin" / "nolt").string() : QEL_NOLT_PROGRAM;
        PlayOnce(asInstalled ? Start::LoadTheSave : Start::NewGame, home);
    }
    const std::set<std::string> expected = {".local/share/nolt/nolt.sav", ".local/state/nolt/Qel.log",
                                            ".local/state/nolt/Qel.log.1"};
    EXPECT_EQ(FilesUnder(home), expected);
    EXPECT_EQ(FilesUnder(prefix), installed);
    EXPECT_EQ(LeftInFolder(Run()), std::vector<std::string>{});
    std::error_code ignored;
    for (const fs::path& folder : {prefix, prefix / "bin", prefix / "share", prefix / "share" / "nolt"})
        fs::permissions(folder, fs::perms::owner_all, ignored);
}

// An installed game, as a player's system holds it: QEL_INSTALLED_NOLT names
// its program in a tree from `cmake --install` or from the Debian packages
// (the install tests run this test so). Its tree read-only and owned by
// another user, it runs as an unprivileged user (nobody, when the test runs
// as root) from a folder of its own with a fresh HOME; a new game saves into
// HOME's data folder, and the next run loads that save. Nothing else changes.
TEST_F(ProgramProcess, AnInstalledGameRunsFromItsReadOnlyTreeAsAnUnprivilegedUser) {
    const char* installed = std::getenv("QEL_INSTALLED_NOLT");
    if (!installed) GTEST_SKIP() << "the install tests run this with QEL_INSTALLED_NOLT naming an installed nolt";
    const fs::path tree = fs::path(installed).parent_path().parent_path();
    const fs::path home = root / "home";
    std::vector<fs::path> writable;
    for (const auto& entry : fs::recursive_directory_iterator(tree))
        if (entry.is_directory() && !entry.is_symlink()) writable.push_back(entry.path());
    writable.push_back(tree);
    for (const fs::path& folder : writable)
        fs::permissions(folder, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
    if (::geteuid() == 0) {
        const passwd* nobody = ::getpwnam("nobody");
        ASSERT_NE(nobody, nullptr);
        user = nobody->pw_uid;
        group = nobody->pw_gid;
        fs::permissions(root, ReadOnly);
        for (const char* owned : {"home", "runtime", "cache"}) {
            fs::create_directories(root / owned);
            ASSERT_EQ(::chown((root / owned).c_str(), user, group), 0);
        }
    }
    const std::set<std::string> before = FilesUnder(tree);
    program = installed;
    UseHomesOwnFolders();
    PlayOnce(Start::NewGame, home);
    PlayOnce(Start::LoadTheSave, home);
    const std::set<std::string> expected = {".local/share/nolt/nolt.sav", ".local/state/nolt/Qel.log",
                                            ".local/state/nolt/Qel.log.1"};
    EXPECT_EQ(FilesUnder(home), expected);
    EXPECT_EQ(FilesUnder(tree), before);
    EXPECT_EQ(LeftInFolder(Run()), std::vector<std::string>{});
    std::error_code ignored;
    fs::permissions(root, fs::perms::owner_all, ignored);
    for (const fs::path& folder : writable)
        fs::permissions(folder, fs::perms::owner_write, fs::perm_options::add, ignored);
}

std::string TextOf(const fs::path& file) {
    std::ifstream in(file);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The player saved in a window, then chose full screen: by F12 in the Menu,
// and in the next run from the settings file F12 wrote. LOAD of the save keeps
// the game full screen, and the file keeps the player's choice. Only a window
// manager makes a window full screen.
TEST_F(ProgramProcess, LoadingASaveMadeInAWindowKeepsThePlayersFullScreen) {
    const fs::path home = root / "home", settings = home / ".config/nolt/settings.ini";
    UseHomesOwnFolders();
    PlayOnce(Start::NewGame, home);
    ASSERT_TRUE(fs::is_regular_file(home / ".local/share/nolt/nolt.sav"));

    VirtualDisplay x(VirtualDisplay::WithWindowManager);
    REQUIRE_WINDOW_MANAGER(x);
    for (const bool byF12 : {true, false}) {
        SCOPED_TRACE(byF12 ? "F12 in the Menu" : "full screen from the settings file");
        std::unique_ptr<ChildProcess> game;
        const Window window = StartAtTheMenu(x, game);
        ASSERT_NE(window, 0u) << "no Menu; " << game->ErrorText();
        const std::uint32_t menu = GamePoint(x.Grab(window), 20, 20);
        if (byF12) {
            // A window manager gives a new window the keyboard in its own time.
            ASSERT_TRUE(VirtualDisplay::WaitUntil(Patience, [&] { return x.HasFocus(window); }))
                << "the game's window never had the keyboard";
            x.PressKey(XK_F12);
        }
        ASSERT_TRUE(VirtualDisplay::WaitUntil(Patience, [&] { return x.FullScreen(window); })) << game->ErrorText();
        ASSERT_TRUE(ChooseInTheMenu(x, window, Start::LoadTheSave, home)) << game->ErrorText();
        // The loaded level shows: its picture replaces the Menu's and holds still.
        EXPECT_TRUE(VirtualDisplay::WaitUntil(Patience, [&] {
            const std::uint32_t before = GamePoint(x.Grab(window), 20, 20);
            std::this_thread::sleep_for(300ms);
            return before != 0 && before != menu && GamePoint(x.Grab(window), 20, 20) == before;
        })) << "the loaded level did not show";
        EXPECT_TRUE(x.FullScreen(window)) << "LOAD put the game back into a window";

        game->Signal(SIGTERM);
        EXPECT_EQ(game->WaitForEnd("the game, on SIGTERM"), std::optional<int>(0)) << game->ErrorText();
        EXPECT_NE(TextOf(settings).find("fullscreen = yes"), std::string::npos) << TextOf(settings);
    }
}

// Without a game window the box is the system's own, whose loop is SDL's. A
// signal ends the program as closing the box would: a refused start's status
// (1) whichever way it ends, never the signal's own.
TEST_F(ProgramProcess, ASignalEndsASecondCopyUnderTheSystemsOwnBox) {
    VirtualDisplay x;
    REQUIRE_VIRTUAL_DISPLAY(x);
    auto first = StartGame(x.Name(), "first.err");
    ASSERT_NE(x.WaitForWindow("NOLT", Patience), 0u) << first->ErrorText();
    ASSERT_TRUE(VirtualDisplay::WaitUntil(Patience, [&] { return LockHeld(); }));

    auto second = StartGame(x.Name(), "second.err");
    ASSERT_NE(x.WaitForWindow("Exit error.", Patience), 0u) << second->ErrorText();
    if (ThreadSanitizedBuild) GTEST_SKIP() << "no signal reaches SDL's box under ThreadSanitizer";
    second->Signal(SIGTERM);
    const std::optional<int> status = second->WaitForEnd("the second copy under its box, on SIGTERM");
    ASSERT_TRUE(status) << "still running a minute after the signal";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << "a refused start's status, not " << *status;
    EXPECT_TRUE(VirtualDisplay::WaitUntil(Patience, [&] { return x.FindWindow("Exit error.") == 0; }))
        << "the box outlived its program";

    first->Signal(SIGTERM);
    EXPECT_TRUE(first->WaitForEnd("the first copy, on SIGTERM"));
}

}  // namespace
