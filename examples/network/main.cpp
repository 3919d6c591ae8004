// SPDX-License-Identifier: Zlib
// network: two players on one level over TCP on this machine. The program
// hosts the level's session on 127.0.0.1, on a port the system picks, and
// starts a second copy of itself that joins it. Each copy plays its own sprite
// with the arrow keys (Red the host's, Blue the second copy's); every frame
// waits for both players' input, so both copies see both sprites move alike.
// The game answers the network dialogs itself (net::SessionAnswers).
#include <QelEngine/QelEngine.h>
#include <QelEngine/input/Keys.h>
#include <QelEngine/network/SessionAnswers.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "Actors.h"
#include "Bitmap.h"
#include "Game.h"
#include "Harness.h"

extern char** environ;

namespace {

using examples::Bitmap;

const char* const Loopback = "127.0.0.1";
constexpr _GUID Application{0x51E10C4D, 0x2B7A, 0x4C21, {0x9D, 0x3E, 0x61, 0x0F, 0x52, 0x8A, 0x77, 0x14}};
constexpr float WalkSpeed = 2;
constexpr std::uint32_t WaitForOtherPlayerMs = 20000;
constexpr auto SecondPlayerEndsWithin = std::chrono::seconds(5);
const std::uint8_t Arrows[] = {qel::Key::Left, qel::Key::Right, qel::Key::Up, qel::Key::Down};
enum Level { Field, Alone };  // level numbers, from 0
enum Function { MoveFunction, SendScriptedKeysFunction, FrameCounterFunction };
enum Actor { RedActor, BlueActor };

// Which copy this is: the first hosts and starts the second, which joins.
struct Role {
    bool joins = false;
    std::uint32_t hostPort = 0;
    pid_t secondPlayer = -1;
} role;

const char* GameName() { return role.joins ? "network-second" : "network"; }

// --- pictures and actors ---

Bitmap Figure(std::uint32_t body) {
    Bitmap b(32, 32);
    b.FillCircle(16, 7, 6, 0xF0C090);
    b.FillRect(9, 13, 14, 12, body);
    b.FillRect(10, 25, 4, 7, 0x303040);
    b.FillRect(18, 25, 4, 7, 0x303040);
    return b;
}

void DrawArt(const std::filesystem::path& art) {
    Bitmap world(640, 480);
    world.VerticalGradient(0x406040, 0x80B070);
    for (int x = 0; x < 640; x += 40) world.Line(x, 0, x, 479, 0x507850);
    for (int y = 0; y < 480; y += 40) world.Line(0, y, 639, y, 0x507850);
    world.Save(art / "Maps" / "world.bmp");
    Figure(0xD03030).Save(art / "Actors" / "red.bmp");
    Figure(0x3050E0).Save(art / "Actors" / "blue.bmp");
}

void BuildActors(GameNode*) {
    examples::BuildActor(RedActor, 32, 32, {{{"red.bmp"}, 1}});
    examples::BuildActor(BlueActor, 32, 32, {{{"blue.bmp"}, 1}});
}

// --- behaviour ---

// Each player's sprite, on every copy: moved by that player's keys, as the
// session delivers them to the sprite in the same frame everywhere.
void Move(void* owner) {
    auto* s = static_cast<Sprite*>(owner);
    const float dx = float(s->Keyboard_IsPressed(qel::Key::Right)) - float(s->Keyboard_IsPressed(qel::Key::Left));
    const float dy = float(s->Keyboard_IsPressed(qel::Key::Down)) - float(s->Keyboard_IsPressed(qel::Key::Up));
    if (dx == 0 && dy == 0) {
        s->Speed(0);
        return;
    }
    s->VectorDirection(dx, dy, 0);
    s->Speed(WalkSpeed);
}

// Unattended, no key reaches the keyboard: the demo script's key changes go
// into this player's input for the next frame itself, as the key events the
// keyboard would have sent.
void SendScriptedKeys(void*) {
    static bool held[256] = {};
    if (!examples::Harness::Get().Unattended() || !net::SessionOpen()) return;
    std::vector<unsigned char> events;  // (scan code, down) pairs
    for (std::uint8_t key : Arrows) {
        const bool down = examples::Pressed(key);
        if (down == held[key]) continue;
        held[key] = down;
        events.push_back(key);
        events.push_back(down ? 1 : 0);
    }
    if (!events.empty()) net::AddToQOut(NetKeyEvents, events.data(), unsigned(events.size()));
}

// --- levels ---

void AddWorld(GameNode* level) {
    Map world = examples::WorldMap(level);
    level->Add(world);
}

void AddCaption(GameNode* level, const char* text) {
    auto* caption = new Variable(text);
    level->Add(caption);
    caption->DisplayType(Variable::RespectingWords);
    caption->Frame(QelRect{20, 420, 620, 470});
    caption->Color(0xFFFFFF);
}

// A sprite that a player of the session may take.
void AddPlayer(GameNode* level, const char* name, int actor, float x, float y) {
    Sprite player = examples::SpriteOnWorld(name, actor, x, y);
    player.GetBehavior().AddFunction(MoveFunction, true);
    level->Add(player);
    Sprite::Search(name)->networkPlayer = true;
}

void BuildField(GameNode* level) {
    AddWorld(level);
    AddPlayer(level, "Red", RedActor, 160, 200);
    AddPlayer(level, "Blue", BlueActor, 448, 200);
    AddCaption(level,
               "Red plays in this copy, which hosts on 127.0.0.1.\nBlue plays in a second copy, which joined it.");
}

// Where a session that breaks or never comes leads.
void BuildAlone(GameNode* level) {
    AddWorld(level);
    AddCaption(level, "The other player could not be reached.");
}

GameNode* NewLevel(int number, const char* name, LevelFunction build) {
    GameNode* level = NewGameNode();
    level->Id(number + 1);
    level->Name(name);
    level->BuildActorsP = BuildActors;
    level->BuildLevelP = build;
    return level;
}

// --- the second player ---

// This program again with "--join <port> <pid>", in a runtime folder of its
// own (the engine runs one game per runtime folder), writing no last frame.
pid_t StartSecondPlayer(std::uint32_t port) {
    const std::filesystem::path runtime = examples::Harness::ArtRoot("network") / "second-player";
    std::error_code ignored;
    std::filesystem::create_directories(runtime, ignored);
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string_view v(*e);
        if (!v.starts_with("XDG_RUNTIME_DIR=") && !v.starts_with("QEL_EXAMPLE_SHOT=")) env.emplace_back(v);
    }
    env.push_back("XDG_RUNTIME_DIR=" + runtime.string());
    std::vector<std::string> args = {"network", "--join", std::to_string(port), std::to_string(getpid())};
    auto pointers = [](std::vector<std::string>& texts) {
        std::vector<char*> p;
        for (std::string& t : texts) p.push_back(t.data());
        p.push_back(nullptr);
        return p;
    };
    std::vector<char*> argv = pointers(args), envp = pointers(env);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);  // not the session's socket
    pid_t pid = -1;
    if (posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// It ends after its last frame, as this copy does; one that does not is ended.
void EndSecondPlayer() {
    if (role.secondPlayer <= 0) return;
    const auto deadline = std::chrono::steady_clock::now() + SecondPlayerEndsWithin;
    while (std::chrono::steady_clock::now() < deadline) {
        if (waitpid(role.secondPlayer, nullptr, WNOHANG) == role.secondPlayer) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(role.secondPlayer, SIGKILL);
    waitpid(role.secondPlayer, nullptr, 0);
}

// What the level's network dialogs would ask: host on loopback, on a port the
// system picks, then start the second copy; or join the first copy.
void AnswerTheNetworkDialogs() {
    net::SessionAnswers answers;
    answers.join = role.joins;
    answers.address = Loopback;
    answers.port = role.hostPort;
    answers.session = "network example";
    answers.player = role.joins ? "Blue" : "Red";
    answers.sprite = answers.player;
    answers.waitMs = WaitForOtherPlayerMs;
    if (!role.joins) answers.opened = [] { role.secondPlayer = StartSecondPlayer(net::ListeningPort()); };
    net::AnswerSessionDialogs(answers);
}

// --- the hooks ---

void SetDataPath() {
    const std::filesystem::path root = examples::Harness::ArtRoot(GameName());
    DrawArt(root / "Art Assets");
    ArtAssetsPath = root.c_str();
    RTDPath = ArtAssetsPath;
}

void Mode() {
    SetMode(640, 480, 32);
    _IsWindowed = true;
}

void BuildLogic() {
    FArray = NewVoidPointers(3);
    FArray[MoveFunction] = reinterpret_cast<void*>(&Move);
    FArray[SendScriptedKeysFunction] = reinterpret_cast<void*>(&SendScriptedKeys);
    FArray[FrameCounterFunction] = reinterpret_cast<void*>(&examples::Harness::FrameCounter);
    maxFIndex = FrameCounterFunction;
}

void Qel() {
    GameNode* field = NewLevel(Field, "Field", BuildField);
    field->NetworkLevel = true;
    field->ApplicationGUID = Application;
    field->RequiredPlayers = 2;
    field->MaximumPlayers = 2;
    field->DisconnectLevel = Alone;
    myGame->Add(field);
    myGame->Add(NewLevel(Alone, "Alone", BuildAlone));
    myGame->Title(GameName());
}

void OnGameStart() {
    myGame->GetBehavior().AddFunction(SendScriptedKeysFunction, true);
    myGame->GetBehavior().AddFunction(FrameCounterFunction, true);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string_view(argv[1]) == "--join") {
        prctl(PR_SET_PDEATHSIG, SIGKILL);                      // it ends with the first copy's process,
        if (getppid() != pid_t(std::stol(argv[3]))) return 1;  // which may have ended already
        role.joins = true;
        role.hostPort = std::uint32_t(std::stoul(argv[2]));
    }
    // Unattended, Red walks right and down while Blue walks left and up.
    namespace key = qel::Key;
    if (role.joins)
        examples::Harness::Get().Script({{5, 45, key::Left}, {55, 95, key::Up}});
    else
        examples::Harness::Get().Script({{5, 60, key::Right}, {70, 100, key::Down}});
    qel::SetGameIdentity(GameName(), role.joins ? "org.example.network-second" : "org.example.network");
    AnswerTheNetworkDialogs();
    SetDataPathP = SetDataPath;
    LoadGameFileP = [] {};
    ModeP = Mode;
    BuildLogicP = BuildLogic;
    QelP = Qel;
    OnGameStartP = OnGameStart;
    OnGameEndP = [] {};
    char commandLine[] = "";
    const int status = QelMain(nullptr, nullptr, commandLine, 1);
    EndSecondPlayer();
    return status;
}
