// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <asio.hpp>
#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include "Loopback.h"
#include "Patience.h"
#include "platform/NetPeer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
const qel::NetPeer::AppId Game1{1, 2, 3};
const qel::NetPeer::AppId Game2{9, 9, 9};
// Hosts listen on a port the system chooses, so that test runs sharing a
// machine never meet.
constexpr std::uint32_t AnyPort = 0;

// What one peer has been told, in order.
struct Journal {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::uint32_t> created, destroyed;
    std::vector<std::pair<std::uint32_t, Bytes>> packets;
    std::vector<std::string> problems;
    int terminated = 0;
    std::vector<bool> terminations;  // lost or ended, in order

    qel::NetPeerEvents Events() {
        qel::NetPeerEvents e;
        e.playerCreated = [this](std::uint32_t p) { Note([&] { created.push_back(p); }); };
        e.playerDestroyed = [this](std::uint32_t p) { Note([&] { destroyed.push_back(p); }); };
        e.received = [this](std::uint32_t from, Bytes b) { Note([&] { packets.emplace_back(from, std::move(b)); }); };
        e.sessionTerminated = [this](bool lost) {
            Note([&] {
                ++terminated;
                terminations.push_back(lost);
            });
        };
        e.problem = [this](const std::string& why) { Note([&] { problems.push_back(why); }); };
        return e;
    }
    template <class F>
    void Note(F f) {
        {
            std::lock_guard<std::mutex> hold(lock);
            f();
        }
        changed.notify_all();
    }
    template <class F>
    auto Read(F f) {
        std::lock_guard<std::mutex> hold(lock);
        return f();
    }
    bool WaitUntil(const std::function<bool()>& condition) {
        std::unique_lock<std::mutex> hold(lock);
        return changed.wait_for(hold, Patience, condition);
    }
};

// Raw bytes to a port, as a peer that does not follow the session's rules.
void SendRaw(std::uint32_t port, const Bytes& bytes) {
    asio::io_context io;
    asio::ip::tcp::socket socket(io);
    // The host may hang up first: its refusal is what is being tested.
    asio::error_code ignored;
    socket.connect({asio::ip::make_address(Loopback), std::uint16_t(port)}, ignored);
    asio::write(socket, asio::buffer(bytes), ignored);
    socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
}

// A connection to a host that sends the bytes, then reads until the host
// hangs up (at most the tests' patience). What the host sent back, and whether it hung up.
struct RawReply {
    Bytes received;
    bool hungUp = false;
};
class RawLink {
public:
    // From that loopback address, when one is given.
    RawLink(std::uint32_t port, const Bytes& bytes, const char* from = nullptr) : socket(io) {
        asio::error_code ignored;
        if (from != nullptr) {
            socket.open(asio::ip::tcp::v4(), ignored);
            socket.bind({asio::ip::make_address(from), 0}, ignored);
        }
        socket.connect({asio::ip::make_address(Loopback), std::uint16_t(port)}, ignored);
        asio::write(socket, asio::buffer(bytes), ignored);
    }
    RawReply ReadToEnd() {
        RawReply reply;
        std::array<std::uint8_t, 256> buffer{};
        std::function<void()> next = [&] {
            socket.async_read_some(asio::buffer(buffer), [&](const asio::error_code& e, std::size_t n) {
                reply.received.insert(reply.received.end(), buffer.begin(), buffer.begin() + long(n));
                if (e)
                    reply.hungUp = true;
                else
                    next();
            });
        };
        next();
        io.run_for(Patience);
        return reply;
    }
    // The next frame the host sends, its length included; empty when none
    // comes within the tests' patience.
    Bytes ReadFrame() {
        Bytes frame(4);
        if (!ReadExactly(frame.data(), 4)) return {};
        const std::size_t n = frame[0] | frame[1] << 8 | frame[2] << 16 | std::size_t(frame[3]) << 24;
        frame.resize(4 + n);
        return ReadExactly(frame.data() + 4, n) ? frame : Bytes{};
    }
    // The host may have hung up: what it makes of the bytes is being tested.
    void Send(const Bytes& bytes) {
        asio::error_code ignored;
        asio::write(socket, asio::buffer(bytes), ignored);
    }

private:
    bool ReadExactly(std::uint8_t* to, std::size_t n) {
        bool done = false;
        asio::async_read(socket, asio::buffer(to, n), [&](const asio::error_code& e, std::size_t) { done = !e; });
        io.restart();
        io.run_for(Patience);
        return done;
    }
    asio::io_context io;
    asio::ip::tcp::socket socket;
};

// One that promises says that it answers the host's asks, as a joining peer's does.
Bytes Hello(const qel::NetPeer::AppId& app, bool promises = false) {
    Bytes frame{0, 0, 0, 0, 1};  // length to come; a hello
    frame.insert(frame.end(), app.begin(), app.end());
    frame.insert(frame.end(), {1, 0, 'X'});
    if (promises) frame.push_back(1);
    frame[0] = std::uint8_t(frame.size() - 4);
    return frame;
}

// What a joiner sends back when the host asks it for a token.
Bytes Answer(const Bytes& token) {
    Bytes frame{9, 0, 0, 0, 8};
    frame.insert(frame.end(), token.begin(), token.end());
    return frame;
}

}  // namespace

TEST(NetPeer, ConnectionsTheHostDoesNotAdmitAreClosed) {
    const Bytes refused{1, 0, 0, 0, 3};
    const Bytes hello = Hello(Game1);
    const Bytes halfHello(hello.begin(), hello.begin() + 9);
    struct Case {
        const char* what;
        std::chrono::milliseconds handshakeTime;
        int alreadyJoining;  // silent connections held before this one
        Bytes bytes;
        Bytes reply;
    };
    const Case cases[] = {
        {"says nothing", std::chrono::milliseconds(200), 0, {}, {}},
        {"sends half a hello", std::chrono::milliseconds(200), 0, halfHello, {}},
        {"says hello for another game", std::chrono::seconds(30), 0, Hello(Game2), refused},
    };
    for (const Case& c : cases) {
        Journal seen;
        qel::NetPeerLimits limits;
        limits.handshakeTime = c.handshakeTime;
        limits.pendingLinks = 2;
        qel::NetPeer host(seen.Events(), limits);
        ASSERT_EQ(host.Host(Game1, AnyPort, "S", "H", Loopback), qel::NetResult::Ok);
        std::vector<std::unique_ptr<RawLink>> joining;
        // Connections are accepted in the order they came: the held ones first.
        for (int i = 0; i < c.alreadyJoining; ++i)
            joining.push_back(std::make_unique<RawLink>(host.ListeningPort(), Bytes{}));
        RawLink link(host.ListeningPort(), c.bytes);
        const RawReply reply = link.ReadToEnd();
        EXPECT_TRUE(reply.hungUp) << c.what;
        EXPECT_EQ(reply.received, c.reply) << c.what;
        EXPECT_EQ(seen.Read([&] { return seen.created.size(); }), 1u) << c.what;  // the host's own player only
        // The host still takes a real player, once the ones that held it up
        // have gone (the host learns of that on its own thread).
        joining.clear();
        qel::NetResult joined = qel::NetResult::Failed;
        for (int i = 0; i < 100 && joined != qel::NetResult::Ok; ++i) {
            Journal joinerSeen;
            qel::NetPeer joiner(joinerSeen.Events());
            joined = joiner.Connect(Game1, Loopback, host.ListeningPort(), "J");
            if (joined != qel::NetResult::Ok) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_EQ(joined, qel::NetResult::Ok) << c.what;
    }
}

TEST(NetPeer, AFailedAcceptIsTriedAgainAfterAPause) {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizers' own checks open descriptors and fail without them.
    GTEST_SKIP() << "runs without the sanitizers only";
#endif
    Journal seen;
    qel::NetPeerLimits limits;
    limits.acceptPause = std::chrono::milliseconds(20);
    limits.longestAcceptPause = std::chrono::milliseconds(100);
    // When each failed accept was reported, as the session thread saw it: a
    // test thread that wakes late on a loaded machine measures nothing.
    std::vector<std::chrono::steady_clock::time_point> failedAt;
    qel::NetPeerEvents events = seen.Events();
    events.problem = [&](const std::string& why) {
        seen.Note([&] {
            if (why.find("could not be accepted") != std::string::npos)
                failedAt.push_back(std::chrono::steady_clock::now());
        });
    };
    qel::NetPeer host(events, limits);
    ASSERT_EQ(host.Host(Game1, AnyPort, "S", "H", Loopback), qel::NetResult::Ok);
    const int client = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(client, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(std::uint16_t(host.ListeningPort()));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);

    // No descriptor is left for the host's accept: every lower one is taken
    // and the limit stops just above them.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    const int lowestFree = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(lowestFree, 0);
    ::close(lowestFree);
    rlimit tight = saved;
    tight.rlim_cur = rlim_t(lowestFree);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    const int connected = ::connect(client, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    const bool failedFourTimes = seen.WaitUntil([&] { return failedAt.size() >= 4; });
    ::setrlimit(RLIMIT_NOFILE, &saved);
    ASSERT_EQ(connected, 0);
    ASSERT_TRUE(failedFourTimes);
    // Each try waited the pause before it, doubled each time: a session
    // thread that spun would have failed again at once.
    {
        std::lock_guard<std::mutex> hold(seen.lock);
        for (std::size_t i = 1; i < 4; ++i)
            EXPECT_GE(failedAt[i] - failedAt[i - 1], limits.acceptPause * (1 << (i - 1))) << "try " << i + 1;
    }
    // With descriptors back, the waiting connection is taken and joins.
    const Bytes hello = Hello(Game1);
    ASSERT_EQ(::write(client, hello.data(), hello.size()), ssize_t(hello.size()));
    EXPECT_TRUE(seen.WaitUntil([&] { return seen.created.size() == 2; }));
    ::close(client);
}

TEST(NetPeer, AJoinerLearnsHowItsLinkToTheHostEnded) {
    struct Case {
        const char* what;
        std::function<void(qel::NetPeer& host, std::uint32_t joiner)> end;
        bool lost;
    };
    const Case cases[] = {
        {"the host closes its session", [](qel::NetPeer& h, std::uint32_t) { h.Close(); }, false},
        {"the host's connection is lost", [](qel::NetPeer& h, std::uint32_t) { h.Close(true); }, true},
        {"the host lets the joiner go after a last packet",
         [](qel::NetPeer& h, std::uint32_t j) {
             const Bytes last{5};
             h.SendTo(j, last.data(), last.size(), false);
             h.Dismiss(j);
         },
         false},
    };
    for (const Case& c : cases) {
        Journal hostSeen, aSeen;
        qel::NetPeer host(hostSeen.Events()), a(aSeen.Events());
        ASSERT_EQ(host.Host(Game1, AnyPort, "S", "H", Loopback), qel::NetResult::Ok);
        ASSERT_EQ(a.Connect(Game1, Loopback, host.ListeningPort(), "A"), qel::NetResult::Ok);
        ASSERT_TRUE(hostSeen.WaitUntil([&] { return hostSeen.created.size() == 2; }));
        c.end(host, a.LocalPlayer());
        ASSERT_TRUE(aSeen.WaitUntil([&] { return aSeen.terminated == 1; })) << c.what;
        EXPECT_EQ(aSeen.terminations, std::vector<bool>{c.lost}) << c.what;
        if (host.IsOpen()) {
            EXPECT_EQ(aSeen.packets.size(), 1u) << c.what;
            EXPECT_TRUE(hostSeen.WaitUntil([&] { return hostSeen.destroyed.size() == 1; })) << c.what;
            std::string name;
            bool isHost = false;
            EXPECT_FALSE(host.PlayerInfo(a.LocalPlayer(), name, isHost)) << c.what;
        }
    }
}

// The host decides where each packet to all players goes: nowhere (0xEE),
// to the seated players (0x5E), to itself (0x40) or to everyone.
TEST(NetPeer, TheHostRelaysEachPacketAsItsRelayDecides) {
    Journal hostSeen, aSeen, bSeen, cSeen;
    qel::NetPeerEvents events = hostSeen.Events();
    events.relay = [](std::uint32_t, std::uint32_t, const Bytes& packet) {
        switch (packet[0]) {
            case 0xEE: return qel::NetRelay::Drop;
            case 0x5E: return qel::NetRelay::Seated;
            case 0x40: return qel::NetRelay::Host;
            default: return qel::NetRelay::All;
        }
    };
    qel::NetPeer host(events), a(aSeen.Events()), b(bSeen.Events()), c(cSeen.Events());
    ASSERT_EQ(host.Host(Game1, AnyPort, "S", "H", Loopback), qel::NetResult::Ok);
    for (qel::NetPeer* p : {&a, &b, &c})
        ASSERT_EQ(p->Connect(Game1, Loopback, host.ListeningPort(), "P"), qel::NetResult::Ok);
    ASSERT_TRUE(cSeen.WaitUntil([&] { return cSeen.created.size() == 4; }));
    host.Seat(b.LocalPlayer());
    for (const Bytes& p : {Bytes{0xEE, 1}, Bytes{0x40}, Bytes{0x5E}, Bytes{0x01}})
        ASSERT_TRUE(a.SendTo(qel::NetPeer::AllPlayers, p.data(), p.size(), false));
    // The host's own packet follows once it has relayed A's.
    ASSERT_TRUE(hostSeen.WaitUntil([&] { return hostSeen.packets.size() == 3; }));
    const Bytes last{0x02};
    ASSERT_TRUE(host.SendTo(qel::NetPeer::AllPlayers, last.data(), last.size(), true));
    auto got = [](Journal& j) {
        std::vector<Bytes> all;
        for (const auto& [from, bytes] : j.packets) all.push_back(bytes);
        return all;
    };
    for (Journal* j : {&hostSeen, &aSeen, &bSeen, &cSeen})
        ASSERT_TRUE(j->WaitUntil([&] { return !j->packets.empty() && j->packets.back().second == last; }));
    EXPECT_EQ(got(hostSeen), (std::vector<Bytes>{{0x40}, {0x5E}, {0x01}, last}));
    EXPECT_EQ(got(aSeen), (std::vector<Bytes>{last}));
    EXPECT_EQ(got(bSeen), (std::vector<Bytes>{{0x5E}, {0x01}, last}));
    EXPECT_EQ(got(cSeen), (std::vector<Bytes>{{0x01}, last}));
}

// Strangers who hold half-said hellos open, from one address or many
// connections, cannot keep a real player out: the oldest make room.
TEST(NetPeer, HalfOpenConnectionsCannotLockARealPlayerOut) {
    Journal seen;
    qel::NetPeer host(seen.Events());
    ASSERT_EQ(host.Host(Game1, AnyPort, "S", "H", Loopback), qel::NetResult::Ok);
    const Bytes hello = Hello(Game1);
    std::vector<std::unique_ptr<RawLink>> strangers;
    for (int i = 0; i < 12; ++i)
        strangers.push_back(std::make_unique<RawLink>(host.ListeningPort(), Bytes(hello.begin(), hello.begin() + 9)));
    Journal joinerSeen;
    qel::NetPeer joiner(joinerSeen.Events());
    EXPECT_EQ(joiner.Connect(Game1, Loopback, host.ListeningPort(), "J"), qel::NetResult::Ok) << joiner.LastError();
    EXPECT_TRUE(seen.WaitUntil([&] { return seen.created.size() == 2; }));
}

// A player that joins and never takes part is let go after the seat time,
// told why by the game's word, and a seated player stays.
TEST(NetPeer, JoinedPlayersThatNeverTakePartAreLetGo) {
    Journal seen;
    qel::NetPeerLimits limits;
    limits.seatTime = std::chrono::milliseconds(300);
    limits.unseatedLinks = 2;
    qel::NetPeerEvents events = seen.Events();
    events.letGo = [](std::uint32_t player) { return Bytes{0x42, std::uint8_t(player)}; };
    qel::NetPeer host(events, limits);
    ASSERT_EQ(host.Host(Game1, AnyPort, "S", "H", Loopback), qel::NetResult::Ok);
    Journal aSeen, bSeen, cSeen;
    qel::NetPeer a(aSeen.Events()), b(bSeen.Events()), c(cSeen.Events());
    ASSERT_EQ(a.Connect(Game1, Loopback, host.ListeningPort(), "A"), qel::NetResult::Ok);
    host.Seat(a.LocalPlayer());
    ASSERT_EQ(b.Connect(Game1, Loopback, host.ListeningPort(), "B"), qel::NetResult::Ok);
    ASSERT_TRUE(seen.WaitUntil([&] { return seen.created.size() == 3; }));
    ASSERT_EQ(c.Connect(Game1, Loopback, host.ListeningPort(), "C"), qel::NetResult::Ok);
    // B and C (unseated) are let go when their time is up; A stays.
    ASSERT_TRUE(seen.WaitUntil([&] { return seen.destroyed.size() == 2; }));
    EXPECT_EQ(seen.destroyed, (std::vector<std::uint32_t>{3, 4}));
    for (Journal* j : {&bSeen, &cSeen}) {
        EXPECT_TRUE(j->WaitUntil([&] { return j->terminated == 1; }));
        const Bytes farewell{0x42, std::uint8_t(j == &bSeen ? 3 : 4)};
        EXPECT_EQ(j->packets, (std::vector<std::pair<std::uint32_t, Bytes>>{{host.LocalPlayer(), farewell}}));
    }
    EXPECT_EQ(aSeen.terminated, 0);
    EXPECT_TRUE(aSeen.packets.empty());
    std::string name;
    bool isHost = false;
    EXPECT_TRUE(host.PlayerInfo(2, name, isHost));
}

// When too many players are joined without playing, in all or from the
// newcomer's address, the newcomer gets in and the oldest unseated player
// goes: of the newcomer's address, else of the address that holds the most.
// A seated player never goes.
TEST(NetPeer, ANewcomerTakesThePlaceOfAPlayerWhoDoesNotPlay) {
    struct Case {
        const char* what;
        std::size_t unseated, perAddress;
        std::vector<const char*> joiners;  // in order, the first one seated
        const char* newcomer;
        std::uint32_t letGo;  // players count from 2, the host being 1
    };
    const Case cases[] = {
        {"too many in all", 2, 4, {"127.0.0.2", "127.0.0.2", "127.0.0.2"}, "127.0.0.2", 3},
        {"too many from one address", 8, 2, {"127.0.0.2", "127.0.0.2", "127.0.0.3", "127.0.0.2"}, "127.0.0.2", 3},
        {"too many in all, most from one address",
         3,
         4,
         {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.4"},
         "127.0.0.5",
         4},
    };
    const Bytes hello = Hello(Game1);
    for (const Case& c : cases) {
        Journal seen;
        qel::NetPeerLimits limits;
        limits.unseatedLinks = c.unseated;
        limits.unseatedPerAddress = c.perAddress;
        qel::NetPeerEvents events = seen.Events();
        events.letGo = [](std::uint32_t player) { return Bytes{0x42, std::uint8_t(player)}; };
        qel::NetPeer host(events, limits);
        ASSERT_EQ(host.Host(Game1, AnyPort, "S", "H", Loopback), qel::NetResult::Ok);
        std::vector<std::unique_ptr<RawLink>> links;
        for (const char* from : c.joiners) {
            links.push_back(std::make_unique<RawLink>(host.ListeningPort(), hello, from));
            ASSERT_TRUE(seen.WaitUntil([&] { return seen.created.size() == links.size() + 1; })) << c.what;
            if (links.size() == 1) host.Seat(2);
        }
        RawLink newcomer(host.ListeningPort(), hello, c.newcomer);
        ASSERT_TRUE(seen.WaitUntil([&] { return seen.created.size() == links.size() + 2; })) << c.what;
        ASSERT_TRUE(seen.WaitUntil([&] { return !seen.destroyed.empty(); })) << c.what;
        EXPECT_EQ(seen.destroyed, std::vector<std::uint32_t>{c.letGo}) << c.what;
        // The player let go is told so by the game's word, then that its
        // session ends (a departure naming itself), then hung up on; the
        // host keeps the newcomer.
        const RawReply reply = links[c.letGo - 2]->ReadToEnd();
        EXPECT_TRUE(reply.hungUp) << c.what;
        const std::uint8_t id = std::uint8_t(c.letGo);
        const Bytes farewell{11, 0, 0, 0, 6, 1, 0, 0, 0, id, 0, 0, 0, 0x42, id, 5, 0, 0, 0, 5, id, 0, 0, 0};
        ASSERT_GE(reply.received.size(), farewell.size()) << c.what;
        EXPECT_TRUE(std::equal(farewell.begin(), farewell.end(), reply.received.end() - long(farewell.size())))
            << c.what << ": the last frames are the game's word and the session's end";
        std::string name;
        bool isHost = false;
        EXPECT_TRUE(host.PlayerInfo(std::uint32_t(links.size() + 2), name, isHost)) << c.what;
    }
}

// A stranger who comes back as soon as it is let go cannot make the player
// who stays the oldest and so the next to go: the link that came back goes
// first, even when an older one waits.
TEST(NetPeer, ALinkThatComesBackAsSoonAsItIsLetGoGoesFirst) {
    Journal seen;
    qel::NetPeerLimits limits;
    limits.unseatedLinks = 2;
    qel::NetPeer host(seen.Events(), limits);
    ASSERT_EQ(host.Host(Game1, AnyPort, "S", "H", Loopback), qel::NetResult::Ok);
    const Bytes hello = Hello(Game1);
    std::vector<std::unique_ptr<RawLink>> links;
    auto join = [&](const char* from) {
        links.push_back(std::make_unique<RawLink>(host.ListeningPort(), hello, from));
        return seen.WaitUntil([&] { return seen.created.size() == links.size() + 1; });
    };
    ASSERT_TRUE(join("127.0.0.2"));  // player 2, let go for player 4
    ASSERT_TRUE(join("127.0.0.3"));  // player 3, let go for player 5
    ASSERT_TRUE(join("127.0.0.4"));  // player 4, who stays
    ASSERT_TRUE(seen.WaitUntil([&] { return seen.destroyed.size() == 1; }));
    ASSERT_TRUE(join("127.0.0.2"));  // player 5 comes back from where player 2 went
    ASSERT_TRUE(seen.WaitUntil([&] { return seen.destroyed.size() == 2; }));
    ASSERT_TRUE(join("127.0.0.3"));  // player 6, from where player 3 went
    ASSERT_TRUE(seen.WaitUntil([&] { return seen.destroyed.size() == 3; }));
    EXPECT_EQ(seen.destroyed, (std::vector<std::uint32_t>{2, 3, 5}));
}

// A joining peer says in its hello that it answers the host, sends back the
// token of its welcome and then every token the host asks for while it has
// no seat, so that it goes after strangers who do not, however they try:
// the player who takes its time to choose is not the one let go when
// strangers keep joining from its own address. A token is good once, on its
// own link, and only while it is the last one asked for; a stranger who
// answered once goes first once that has lapsed, and one who only said it
// would answer goes before the player who does.
TEST(NetPeer, APlayerWhoAnswersTheHostGoesAfterStrangersWhoDoNot) {
    using Strangers = std::vector<std::unique_ptr<RawLink>>;
    constexpr auto Ask = std::chrono::milliseconds(150);
    struct Case {
        const char* what;
        // What the newest stranger sends, given the tokens of its welcome
        // and of those before it, in order.
        std::function<void(Strangers& strangers, const std::vector<Bytes>& tokens)> answer;
        // How long the strangers so far go on doing so, once an ask interval,
        // before the next one comes in the place of another.
        std::chrono::milliseconds lasting{0};
        // Its hello says that it answers, as a joining peer's does.
        bool promises = false;
    };
    const Case cases[] = {
        {"says nothing", [](Strangers&, const std::vector<Bytes>&) {}},
        {"sends back the token of another link, and its own on that one",
         [](Strangers& s, const std::vector<Bytes>& tokens) {
             if (tokens.size() < 2) return;
             s.back()->Send(Answer(tokens[tokens.size() - 2]));
             s[s.size() - 2]->Send(Answer(tokens.back()));
         }},
        {"floods answers",
         [](Strangers& s, const std::vector<Bytes>& tokens) {
             std::mt19937_64 random(tokens.size());
             Bytes flood;
             for (int i = 0; i < 5000; ++i) {
                 Bytes token(8);
                 for (std::uint8_t& b : token) b = std::uint8_t(random());
                 if (i % 3 == 0) token = tokens.front();
                 if (i % 3 == 1) token.assign(8, 0);
                 const Bytes answer = Answer(token);
                 flood.insert(flood.end(), answer.begin(), answer.end());
             }
             s.back()->Send(flood);
         }},
        {"answers its welcome, then only repeats that answer",
         [](Strangers& s, const std::vector<Bytes>& tokens) { s.back()->Send(Answer(tokens.back())); }, Ask * 8},
        {"says in its hello that it answers, then says nothing", [](Strangers&, const std::vector<Bytes>&) {},
         std::chrono::milliseconds(0), true},
    };
    const Bytes promise = Hello(Game1, true);
    for (const Case& c : cases) {
        Journal seen, playerSeen;
        qel::NetPeerLimits limits;
        limits.unseatedLinks = 3;
        limits.askInterval = Ask;
        qel::NetPeer host(seen.Events(), limits), player(playerSeen.Events());
        ASSERT_EQ(host.Host(Game1, AnyPort, "S", "H", Loopback), qel::NetResult::Ok);
        ASSERT_EQ(player.Connect(Game1, Loopback, host.ListeningPort(), "P"), qel::NetResult::Ok);
        // Its answer went out before this packet on its link.
        const Bytes p{1};
        ASSERT_TRUE(player.SendTo(host.LocalPlayer(), p.data(), p.size(), false));
        ASSERT_TRUE(seen.WaitUntil([&] { return seen.packets.size() == 1; })) << c.what;
        const std::uint32_t playing = player.LocalPlayer();
        Strangers strangers;
        std::vector<Bytes> tokens;
        // The third stranger fills the host's room: from then on, each comes
        // in the place of another.
        for (std::size_t i = 1; i <= 4; ++i) {
            for (auto t = Ask; i >= 3 && t <= c.lasting; t += Ask) {
                std::this_thread::sleep_for(Ask);
                c.answer(strangers, tokens);
            }
            strangers.push_back(
                std::make_unique<RawLink>(host.ListeningPort(), c.promises ? promise : Hello(Game1), Loopback));
            const Bytes welcome = strangers.back()->ReadFrame();
            ASSERT_GE(welcome.size(), 13u) << c.what;
            tokens.emplace_back(welcome.end() - 8, welcome.end());
            ASSERT_TRUE(seen.WaitUntil([&] { return seen.destroyed.size() == std::max<std::size_t>(i, 2) - 2; }))
                << c.what;
            c.answer(strangers, tokens);
        }
        EXPECT_EQ(seen.Read([&] { return std::count(seen.destroyed.begin(), seen.destroyed.end(), playing); }), 0)
            << c.what;
        EXPECT_TRUE(player.IsOpen()) << c.what;
    }
}

// Strangers who say in their hello that they answer are awaited for an ask
// interval. In its first quarter no newcomer pushes one of them out, as it
// could a real player whose answer is still on its way: newcomers come in
// over the limit, up to four times it, and are refused past it. Later the
// one awaited longest makes room.
TEST(NetPeer, NoNewcomerPushesOutALinkWhoseAnswerMayBeOnItsWay) {
    struct Case {
        const char* what;
        std::chrono::milliseconds askInterval, waited;
        bool refused;
    };
    const Case cases[] = {
        {"in the first quarter interval", std::chrono::seconds(30), std::chrono::milliseconds(0), true},
        {"past it", std::chrono::milliseconds(400), std::chrono::milliseconds(150), false},
    };
    const Bytes promise = Hello(Game1, true);
    for (const Case& c : cases) {
        Journal seen;
        qel::NetPeerLimits limits;
        limits.unseatedLinks = 2;
        limits.unseatedPerAddress = 1;
        limits.askInterval = c.askInterval;
        qel::NetPeer host(seen.Events(), limits);
        ASSERT_EQ(host.Host(Game1, AnyPort, "S", "H", Loopback), qel::NetResult::Ok);
        std::vector<std::unique_ptr<RawLink>> strangers;
        for (int i = 0; i < 4; ++i) {
            strangers.push_back(std::make_unique<RawLink>(host.ListeningPort(), promise, Loopback));
            EXPECT_FALSE(strangers.back()->ReadFrame().empty())
                << c.what << ": stranger " << i + 1 << " was not welcomed";
        }
        EXPECT_TRUE(seen.Read([&] { return seen.destroyed.empty(); })) << c.what << ": an awaited link was let go";
        std::this_thread::sleep_for(c.waited);
        RawLink newcomer(host.ListeningPort(), promise, Loopback);
        if (c.refused) {
            const RawReply reply = newcomer.ReadToEnd();
            EXPECT_TRUE(reply.hungUp) << c.what;
            EXPECT_TRUE(reply.received.empty()) << c.what << ": the fifth was welcomed";
            EXPECT_TRUE(seen.WaitUntil([&] {
                return std::count(seen.problems.begin(), seen.problems.end(),
                                  "too many players are joined without playing; one was refused") == 1;
            })) << c.what;
            EXPECT_TRUE(seen.Read([&] { return seen.destroyed.empty(); })) << c.what << ": an awaited link was let go";
        } else {
            EXPECT_FALSE(newcomer.ReadFrame().empty()) << c.what << ": the fifth was not welcomed";
            ASSERT_TRUE(seen.WaitUntil([&] { return !seen.destroyed.empty(); })) << c.what;
            EXPECT_EQ(seen.Read([&] { return seen.destroyed; }), std::vector<std::uint32_t>{2}) << c.what;
        }
    }
}

// A host closes however its asking stands: asking every millisecond, it
// often closes just as a wait between asks has ended.
TEST(NetPeer, AHostThatAsksClosesAtAnyMoment) {
    qel::NetPeerLimits limits;
    limits.askInterval = std::chrono::milliseconds(1);
    for (int i = 0; i < 200; ++i) {
        auto host = std::make_shared<qel::NetPeer>(qel::NetPeerEvents{}, limits);
        ASSERT_EQ(host->Host(Game1, AnyPort, "S", "H", Loopback), qel::NetResult::Ok);
        std::this_thread::sleep_for(std::chrono::microseconds(100 * (i % 20)));
        // Closed on a thread of its own, so that a close that never ends
        // fails the test instead of hanging it.
        auto closed = std::make_shared<std::promise<void>>();
        std::future<void> done = closed->get_future();
        std::thread closing([host, closed] {
            host->Close();
            closed->set_value();
        });
        if (done.wait_for(Patience) != std::future_status::ready) {
            closing.detach();
            FAIL() << "close " << i + 1 << " did not end";
        }
        closing.join();
    }
}

// A joined link that never reads what it is sent is closed before its queue
// grows without bound.
TEST(NetPeer, ALinkThatDoesNotReadIsClosed) {
    Journal seen;
    qel::NetPeerLimits limits;
    limits.queuedBytes = 256 * 1024;
    qel::NetPeer host(seen.Events(), limits);
    ASSERT_EQ(host.Host(Game1, AnyPort, "S", "H", Loopback), qel::NetResult::Ok);
    RawLink silent(host.ListeningPort(), Hello(Game1));  // joins, then never reads
    ASSERT_TRUE(seen.WaitUntil([&] { return seen.created.size() == 2; }));
    const Bytes big(qel::NetPeer::MaxPacket, 7);
    for (int i = 0; i < 2000 && host.SendTo(seen.created[1], big.data(), big.size(), false); ++i) {
        std::lock_guard<std::mutex> hold(seen.lock);
        if (!seen.destroyed.empty()) break;
    }
    EXPECT_TRUE(seen.WaitUntil([&] { return seen.destroyed.size() == 1; }));
}

TEST(NetPeer, JoiningPlayersAreAnnouncedToEveryPeer) {
    Journal hostSeen, aSeen, bSeen;
    qel::NetPeer host(hostSeen.Events()), a(aSeen.Events()), b(bSeen.Events());
    ASSERT_EQ(host.Host(Game1, AnyPort, "Session", "Hoster", Loopback), qel::NetResult::Ok);
    const std::uint32_t port = host.ListeningPort();
    ASSERT_EQ(a.Connect(Game1, Loopback, port, "Anna"), qel::NetResult::Ok);
    ASSERT_EQ(b.Connect(Game1, Loopback, port, "Bert"), qel::NetResult::Ok);
    const std::uint32_t h = host.LocalPlayer(), pa = a.LocalPlayer(), pb = b.LocalPlayer();
    EXPECT_NE(h, 0u);
    EXPECT_NE(pa, pb);

    // Each peer learns every player, itself included.
    using Ids = std::vector<std::uint32_t>;
    ASSERT_TRUE(hostSeen.WaitUntil([&] { return hostSeen.created == Ids{h, pa, pb}; }));
    ASSERT_TRUE(aSeen.WaitUntil([&] { return aSeen.created == Ids{h, pa, pb}; }));
    ASSERT_TRUE(bSeen.WaitUntil([&] { return bSeen.created.size() == 3; }));

    std::string name;
    bool isHost = false;
    ASSERT_TRUE(b.PlayerInfo(h, name, isHost));
    EXPECT_EQ(name, "Hoster");
    EXPECT_TRUE(isHost);
    ASSERT_TRUE(host.PlayerInfo(pa, name, isHost));
    EXPECT_EQ(name, "Anna");
    EXPECT_FALSE(isHost);
    EXPECT_FALSE(a.PlayerInfo(12345, name, isHost));

    // A player who leaves is gone for everyone who stays.
    a.Close();
    ASSERT_TRUE(hostSeen.WaitUntil([&] { return hostSeen.destroyed == Ids{pa}; }));
    ASSERT_TRUE(bSeen.WaitUntil([&] { return bSeen.destroyed == Ids{pa}; }));
    EXPECT_FALSE(b.PlayerInfo(pa, name, isHost));
    EXPECT_EQ(bSeen.terminated, 0);
}

TEST(NetPeer, PacketsArriveInOrderAtTheirAddressees) {
    Journal hostSeen, aSeen, bSeen;
    qel::NetPeer host(hostSeen.Events()), a(aSeen.Events()), b(bSeen.Events());
    ASSERT_EQ(host.Host(Game1, AnyPort, "S", "H", Loopback), qel::NetResult::Ok);
    const std::uint32_t port = host.ListeningPort();
    ASSERT_EQ(a.Connect(Game1, Loopback, port, "A"), qel::NetResult::Ok);
    ASSERT_EQ(b.Connect(Game1, Loopback, port, "B"), qel::NetResult::Ok);
    const std::uint32_t h = host.LocalPlayer(), pa = a.LocalPlayer(), pb = b.LocalPlayer();
    for (Journal* j : {&hostSeen, &aSeen, &bSeen}) ASSERT_TRUE(j->WaitUntil([&] { return j->created.size() == 3; }));

    // 300 numbered packets from A to everyone with loopback, then one to B only.
    constexpr int Count = 300;
    for (int i = 0; i < Count; ++i) {
        const Bytes p{std::uint8_t(i), std::uint8_t(i >> 8), 0xAB};
        ASSERT_TRUE(a.SendTo(qel::NetPeer::AllPlayers, p.data(), p.size(), true));
    }
    const Bytes direct{0xD1};
    ASSERT_TRUE(a.SendTo(pb, direct.data(), direct.size(), false));
    const Bytes toHost{0xD2};
    ASSERT_TRUE(b.SendTo(h, toHost.data(), toHost.size(), true));  // loopback only counts for all

    // Packets of one sender arrive in the order sent; the direct packet from A
    // comes after A's broadcasts.
    for (Journal* j : {&hostSeen, &aSeen, &bSeen}) {
        const std::size_t expected = Count + (j == &aSeen ? 0 : 1);
        ASSERT_TRUE(j->WaitUntil([&] { return j->packets.size() >= expected; }));
        std::vector<Bytes> fromA;
        for (const auto& [from, bytes] : j->packets)
            if (from == pa) fromA.push_back(bytes);
        ASSERT_GE(fromA.size(), std::size_t(Count));
        for (int i = 0; i < Count; ++i)
            EXPECT_EQ(fromA[std::size_t(i)], (Bytes{std::uint8_t(i), std::uint8_t(i >> 8), 0xAB})) << i;
    }
    EXPECT_EQ(bSeen.packets.back(), std::make_pair(pa, direct));
    EXPECT_NE(std::find(hostSeen.packets.begin(), hostSeen.packets.end(), std::make_pair(pb, toHost)),
              hostSeen.packets.end());
    // Whatever the host could still pass to A went before this last packet.
    const Bytes last{0xE0};
    ASSERT_TRUE(host.SendTo(pa, last.data(), last.size(), false));
    ASSERT_TRUE(aSeen.WaitUntil([&] { return aSeen.packets.size() > std::size_t(Count); }));
    EXPECT_EQ(aSeen.packets.size(), std::size_t(Count) + 1);
    EXPECT_EQ(aSeen.packets.back(), std::make_pair(h, last));

    // Sends that cannot go anywhere are refused.
    EXPECT_FALSE(a.SendTo(9999, direct.data(), direct.size(), false));
    EXPECT_FALSE(a.SendTo(pb, direct.data(), 0, false));
    const Bytes tooLarge(qel::NetPeer::MaxPacket + 1, 0);
    EXPECT_FALSE(a.SendTo(pb, tooLarge.data(), tooLarge.size(), false));
}

TEST(NetPeer, TheHostClosingEndsTheSessionOfEveryJoiner) {
    Journal hostSeen, aSeen;
    qel::NetPeer host(hostSeen.Events()), a(aSeen.Events());
    ASSERT_EQ(host.Host(Game1, AnyPort, "S", "H", Loopback), qel::NetResult::Ok);
    const std::uint32_t port = host.ListeningPort();
    ASSERT_EQ(a.Connect(Game1, Loopback, port, "A"), qel::NetResult::Ok);
    host.Close();
    ASSERT_TRUE(aSeen.WaitUntil([&] { return aSeen.terminated == 1; }));
    EXPECT_EQ(aSeen.terminations, std::vector<bool>{false});  // ended, not lost
    EXPECT_FALSE(a.IsOpen());
    const Bytes p{1};
    EXPECT_FALSE(a.SendTo(qel::NetPeer::AllPlayers, p.data(), p.size(), true));
    EXPECT_EQ(hostSeen.terminated, 0);  // closing raises no event of one's own
}

TEST(NetPeer, SessionsThatCannotOpenSayWhy) {
    Journal seen;
    qel::NetPeer host(seen.Events()), other(seen.Events()), joiner(seen.Events()), probe(seen.Events());
    EXPECT_EQ(host.Host(Game1, 70000, "S", "H", Loopback), qel::NetResult::BadPort);
    ASSERT_EQ(host.Host(Game1, AnyPort, "S", "H", Loopback), qel::NetResult::Ok) << host.LastError();
    const std::uint32_t port = host.ListeningPort();
    ASSERT_NE(port, 0u);
    // A port nobody listens on: one the system gave out and took back.
    ASSERT_EQ(probe.Host(Game1, AnyPort, "S", "H", Loopback), qel::NetResult::Ok);
    const std::uint32_t closedPort = probe.ListeningPort();
    probe.Close();
    EXPECT_EQ(host.Host(Game1, port, "S", "H", Loopback), qel::NetResult::Failed);   // already hosting
    EXPECT_EQ(other.Host(Game1, port, "S", "H", Loopback), qel::NetResult::Failed);  // port taken
    EXPECT_FALSE(other.LastError().empty());
    EXPECT_EQ(joiner.Connect(Game2, Loopback, port, "J"), qel::NetResult::Failed);        // another game's session
    EXPECT_EQ(joiner.Connect(Game1, Loopback, closedPort, "J"), qel::NetResult::Failed);  // nobody listens
    EXPECT_FALSE(joiner.LastError().empty());
    EXPECT_FALSE(joiner.IsOpen());
    // A host that turns the joiner away ends the link before its welcome:
    // the joiner says so, not that the host did not answer.
    qel::NetPeerLimits noRoom;
    noRoom.unseatedLinks = 0;
    qel::NetPeer full(seen.Events(), noRoom);
    ASSERT_EQ(full.Host(Game1, AnyPort, "S", "H", Loopback), qel::NetResult::Ok);
    EXPECT_EQ(joiner.Connect(Game1, Loopback, full.ListeningPort(), "J"), qel::NetResult::Failed);
    EXPECT_NE(joiner.LastError().find("closed the connection"), std::string::npos) << joiner.LastError();
}

// The connections this process holds open on its side of the port (a
// host's accepted links), from the system's table of TCP sockets.
std::size_t OpenLinksOnPort(std::uint32_t port) {
    std::set<std::string> ours;  // the inode numbers of this process's sockets
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ignored;
        const std::string target = std::filesystem::read_symlink(entry.path(), ignored).string();
        if (target.starts_with("socket:[")) ours.insert(target.substr(8, target.size() - 9));
    }
    constexpr const char* Listening = "0A";
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);  // the column names
    std::size_t count = 0;
    while (std::getline(table, line)) {
        std::istringstream row(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        row >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
        const std::uint32_t localPort = std::uint32_t(std::stoul(local.substr(local.find(':') + 1), nullptr, 16));
        if (localPort == port && state != Listening && ours.count(inode) > 0) ++count;
    }
    return count;
}

TEST(NetPeer, PeersThatNeverHangUpCannotTakeTheHostsDescriptors) {
    Journal seen;
    qel::NetPeerLimits limits;
    // How long an ended link waits for its peer to hang up: longer than
    // this test waits for anything.
    limits.handshakeTime = 2 * Patience;
    constexpr std::size_t Strangers = 200;
    limits.pendingLinks = limits.pendingPerAddress = Strangers;  // every one of them joins
    qel::NetPeer host(seen.Events(), limits);
    ASSERT_EQ(host.Host(Game1, AnyPort, "S", "H", Loopback), qel::NetResult::Ok);
    const std::uint32_t port = host.ListeningPort();
    // Strangers who join, never read and never hang up: each newcomer makes
    // the host let an earlier one go and end its link.
    std::vector<std::unique_ptr<RawLink>> strangers;
    for (std::size_t i = 0; i < Strangers; ++i) strangers.push_back(std::make_unique<RawLink>(port, Hello(Game1)));
    ASSERT_TRUE(seen.WaitUntil([&] { return seen.created.size() == 1 + Strangers; }));
    const auto giveUp = std::chrono::steady_clock::now() + Patience;
    while (OpenLinksOnPort(port) > Strangers / 4 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_LE(OpenLinksOnPort(port), Strangers / 4);
    Journal joinerSeen;
    qel::NetPeer joiner(joinerSeen.Events());
    EXPECT_EQ(joiner.Connect(Game1, Loopback, port, "J"), qel::NetResult::Ok) << joiner.LastError();
    // Closing the session does not wait for them either.
    const auto closing = std::chrono::steady_clock::now();
    host.Close();
    EXPECT_LT(std::chrono::steady_clock::now() - closing, Patience);
}

TEST(NetPeer, BadFramesAreDroppedAndTheSessionGoesOn) {
    Journal hostSeen, aSeen;
    qel::NetPeer host(hostSeen.Events()), a(aSeen.Events());
    ASSERT_EQ(host.Host(Game1, AnyPort, "S", "H", Loopback), qel::NetResult::Ok);
    const std::uint32_t port = host.ListeningPort();
    ASSERT_EQ(a.Connect(Game1, Loopback, port, "A"), qel::NetResult::Ok);
    ASSERT_TRUE(hostSeen.WaitUntil([&] { return hostSeen.created.size() == 2; }));

    struct Case {
        const char* what;
        Bytes bytes;
    };
    const Case cases[] = {
        {"length of 4 GB", {0xFF, 0xFF, 0xFF, 0xFF, 6}},
        {"length 0", {0, 0, 0, 0}},
        {"data before joining", {5, 0, 0, 0, 6, 0, 0, 0, 0}},
        {"hello cut short", {3, 0, 0, 0, 1, 1, 2}},
        {"a length, then silence", {9, 0, 0, 0, 1}},
        {"noise", {'G', 'E', 'T', ' ', '/', ' ', 'H', 'T', 'T', 'P'}},
    };
    for (const Case& c : cases) SendRaw(port, c.bytes);
    // None of them became a player or a packet; the real session still works.
    const Bytes p{42};
    ASSERT_TRUE(a.SendTo(host.LocalPlayer(), p.data(), p.size(), false));
    ASSERT_TRUE(hostSeen.WaitUntil([&] { return hostSeen.packets.size() == 1; }));
    EXPECT_EQ(hostSeen.packets[0].second, p);
    EXPECT_EQ(hostSeen.created.size(), 2u);
    EXPECT_TRUE(hostSeen.destroyed.empty());
    // The strangers' links are read on their own: their reports may come after the player's packet.
    EXPECT_TRUE(hostSeen.WaitUntil([&] { return !hostSeen.problems.empty(); }));
}

// A joined stranger floods the host with packets of every size, some longer
// than a read takes at once, and odd frames among them, in one stream: the
// host judges each packet as it was sent, byte for byte, in order, and drops
// the odd frames without losing the link.
TEST(NetPeer, AFloodIsJudgedPacketByPacketAsItWasSent) {
    Journal hostSeen;
    std::vector<std::pair<std::uint32_t, Bytes>> judged;  // to, packet; under hostSeen's lock
    qel::NetPeerEvents events = hostSeen.Events();
    events.relay = [&](std::uint32_t, std::uint32_t to, const Bytes& packet) {
        hostSeen.Note([&] { judged.emplace_back(to, packet); });
        return packet[0] % 2 == 1 ? qel::NetRelay::Host : qel::NetRelay::Drop;
    };
    qel::NetPeer host(events);
    ASSERT_EQ(host.Host(Game1, AnyPort, "S", "H", Loopback), qel::NetResult::Ok);
    RawLink stranger(host.ListeningPort(), Hello(Game1));
    ASSERT_TRUE(hostSeen.WaitUntil([&] { return hostSeen.created.size() == 2; }));
    host.Seat(hostSeen.Read([&] { return hostSeen.created[1]; }));

    const auto frame = [](const Bytes& body) {
        Bytes f{std::uint8_t(body.size()), std::uint8_t(body.size() >> 8), std::uint8_t(body.size() >> 16), 0};
        f.insert(f.end(), body.begin(), body.end());
        return f;
    };
    const Bytes odd[] = {{6, 1, 2, 3}, {6, 0, 0, 0, 0, 0, 0, 0, 0}, {0x77, 1, 2}};  // cut short, empty, unknown
    const std::uint32_t toHost = host.LocalPlayer();
    std::mt19937 random(51);
    std::vector<std::pair<std::uint32_t, Bytes>> sent;
    Bytes flood;
    for (int i = 0; i < 3000; ++i) {
        Bytes packet(i % 500 == 7 ? 40000 + std::size_t(i) : 1 + random() % 40);
        for (std::uint8_t& b : packet) b = std::uint8_t(random());
        const std::uint32_t to = i % 3 == 0 ? toHost : qel::NetPeer::AllPlayers;
        Bytes body{
            6, 0, 0, 0, 0, std::uint8_t(to), std::uint8_t(to >> 8), std::uint8_t(to >> 16), std::uint8_t(to >> 24)};
        body.insert(body.end(), packet.begin(), packet.end());
        const Bytes f = frame(body);
        flood.insert(flood.end(), f.begin(), f.end());
        sent.emplace_back(to, packet);
        if (i % 250 == 3)
            for (const Bytes& o : odd) {
                const Bytes g = frame(o);
                flood.insert(flood.end(), g.begin(), g.end());
            }
    }
    stranger.Send(flood);

    const auto relayed = [](const std::vector<std::pair<std::uint32_t, Bytes>>& packets) {
        std::vector<Bytes> kept;
        for (const auto& [to, packet] : packets)
            if (packet[0] % 2 == 1) kept.push_back(packet);
        return kept;
    };
    ASSERT_TRUE(hostSeen.WaitUntil([&] {
        return !hostSeen.destroyed.empty() ||
               (judged.size() >= sent.size() && hostSeen.packets.size() >= relayed(judged).size());
    }));
    hostSeen.Read([&] {
        ASSERT_TRUE(hostSeen.destroyed.empty()) << "the stranger's link was lost";
        ASSERT_EQ(judged.size(), sent.size());
        for (std::size_t i = 0; i < sent.size(); ++i) ASSERT_EQ(judged[i], sent[i]) << "packet " << i;
        const std::vector<Bytes> expected = relayed(sent);
        ASSERT_EQ(hostSeen.packets.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(hostSeen.packets[i].second, expected[i]) << i;
        const auto reported = [&](const std::string& what) {
            return std::count(hostSeen.problems.begin(), hostSeen.problems.end(), what);
        };
        EXPECT_EQ(reported("a truncated game packet was dropped"), 24);
        EXPECT_EQ(reported("a session frame of unknown kind 119 was dropped"), 12);
    });
}
