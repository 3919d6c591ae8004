// SPDX-License-Identifier: Zlib
#include "platform/NetPeer.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <asio.hpp>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <list>
#include <map>
#include <optional>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "foundation/ByteReaderInternal.h"
#include "platform/LockOrderInternal.h"
#include "platform/Sync.h"

namespace qel {

namespace {

using asio::ip::tcp;

// The session's own frames, each preceded by its uint32 little-endian length.
enum FrameKind : std::uint8_t {
    FrameHello = 1,    // joiner -> host: application id, player name, what it does (HelloFlags)
    FrameWelcome = 2,  // host -> joiner: its id, the host's id, every player
    FrameRefused = 3,  // host -> joiner: another application's session
    FrameJoined = 4,   // host -> joiners: a player came
    FrameLeft = 5,     // host -> joiners: a player went; naming the host or the joiner itself: its session ends
    FrameData = 6,     // a game packet: from, to, the packet
    FrameAsk = 7,      // host -> joiner: a token to send back
    FrameAnswer = 8,   // joiner -> host: the token it was sent last
};

// What a joiner says it does, in the last byte of its hello (none: nothing).
enum HelloFlags : std::uint8_t {
    HelloAnswers = 1,  // sends back the tokens the host asks for
};

constexpr std::size_t MaxFrame = NetPeer::MaxPacket + 64;
constexpr std::size_t MaxName = 255;
// The most a link reads at once, and the most frames it writes at once.
constexpr std::size_t ReadChunk = 16 * 1024;
constexpr std::size_t WriteGather = 64;
// What the system may hold of a link's bytes on their way, on each side: the
// session keeps what waits in its own queue, where sends can yield, rather
// than seconds' worth in the system's buffers on a loaded machine.
constexpr int SystemSendBuffer = 32 * 1024;
constexpr int SystemReceiveBuffer = 64 * 1024;
// How long a joiner waits for the host's welcome.
constexpr auto HandshakeTime = std::chrono::seconds(5);
// A host that ends the link before its welcome turned this joiner away, most
// often as too many others were joining: unlike silence, trying again helps.
const char* const HungUpBeforeWelcome =
    "the host closed the connection before welcoming this player (too many may be joining at once)";
// The host remembers, per address, links it let go to make room that have
// not come back yet: at most so many addresses, so many links each.
constexpr std::size_t MaxOwingAddresses = 4096;
constexpr std::size_t MaxOwedPerAddress = 16;
// Links the host has ended that wait for their peer to hang up: a peer that
// never does would otherwise hold a descriptor for the whole wait, and a
// flood of them would leave the game none. Past this many, the one that
// has waited longest is closed at once.
constexpr std::size_t MaxHangingUp = 32;
// A link let go comes back at once or not at all: one that has not within
// this time is forgotten. Arrival times are known to a few milliseconds.
constexpr auto RenewalTime = std::chrono::seconds(1);
constexpr auto ArrivalSlack = std::chrono::milliseconds(10);
// A joiner's answer to the host's ask counts for so many ask intervals: it
// is asked again one interval after it answered, and a loaded machine may
// hold its next answer back for a while.
constexpr int AnswerCounts = 4;
// While every candidate to be let go is awaited, newcomers come in up to
// this many times the limits on unseated links.
constexpr std::size_t AwaitedRoom = 4;

void PutU8(std::vector<std::uint8_t>& out, std::uint8_t v) { out.push_back(v); }
void PutU16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}
void PutU64(std::vector<std::uint8_t>& out, std::uint64_t v) {
    PutU32(out, std::uint32_t(v));
    PutU32(out, std::uint32_t(v >> 32));
}
void PutText(std::vector<std::uint8_t>& out, const std::string& text) {
    const std::size_t n = std::min(text.size(), MaxName);
    PutU16(out, std::uint16_t(n));
    out.insert(out.end(), text.begin(), text.begin() + std::ptrdiff_t(n));
}

std::vector<std::uint8_t> StartFrame(FrameKind kind) {
    std::vector<std::uint8_t> frame(4, 0);
    frame.push_back(kind);
    return frame;
}
void FinishFrame(std::vector<std::uint8_t>& frame) {
    const std::uint32_t n = std::uint32_t(frame.size() - 4);
    for (int i = 0; i < 4; ++i) frame[std::size_t(i)] = std::uint8_t(n >> (8 * i));
}
// A token asked for or sent back.
std::vector<std::uint8_t> TokenFrame(FrameKind kind, std::uint64_t token) {
    std::vector<std::uint8_t> frame = StartFrame(kind);
    PutU64(frame, token);
    FinishFrame(frame);
    return frame;
}
// A player went (or, to a joiner, its session ends).
std::vector<std::uint8_t> LeftFrame(std::uint32_t player) {
    std::vector<std::uint8_t> frame = StartFrame(FrameLeft);
    PutU32(frame, player);
    FinishFrame(frame);
    return frame;
}
// A game packet from one player to another (or to all).
std::vector<std::uint8_t> DataFrame(std::uint32_t from, std::uint32_t to, const std::vector<std::uint8_t>& packet) {
    std::vector<std::uint8_t> frame = StartFrame(FrameData);
    PutU32(frame, from);
    PutU32(frame, to);
    frame.insert(frame.end(), packet.begin(), packet.end());
    FinishFrame(frame);
    return frame;
}

// Reads a frame body; any read past its end marks the whole read as bad.
// Texts are a 16-bit length and that many bytes.
class Reader : public qel::ByteReader {
public:
    using ByteReader::ByteReader;
    std::string Text() {
        const std::size_t n = U16();
        const std::uint8_t* text = Take(n);
        return text != nullptr ? std::string(reinterpret_cast<const char*>(text), n) : std::string();
    }
    std::vector<std::uint8_t> Rest() {
        std::vector<std::uint8_t> v;
        RestInto(v);
        return v;
    }
    // The rest into `out`, whose storage is used again.
    void RestInto(std::vector<std::uint8_t>& out) {
        const std::size_t n = Left();
        const std::uint8_t* rest = Take(n);
        out.assign(rest, rest + n);
    }
};

struct Link {
    explicit Link(asio::io_context& io) : socket(io), deadline(io) {}
    tcp::socket socket;
    // Host side: the end of the handshake time, then of a closing link's wait
    // for its peer to hang up.
    asio::steady_timer deadline;
    std::uint32_t player = 0;  // 0 until the joiner has said hello
    std::string address;       // where the connection came from
    std::uint64_t order = 0;   // host side: accepted as the order-th connection
    // Host side: accepted while its address had a link let go to make room
    // that had not come back: most likely that link, come back.
    bool renewal = false;
    bool seated = false;  // host side: the player takes part in the game
    // Host side, while the player is not seated: the token its peer is asked
    // to send back (0 once it has), when it last did, and when it was
    // welcomed if its hello said that it answers. A token is good on its own
    // link only and once: replayed, or sent on another link, it proves nothing.
    std::uint64_t token = 0;
    std::optional<std::chrono::steady_clock::time_point> answered, promised;
    std::deque<std::vector<std::uint8_t>> writes;
    std::vector<asio::const_buffer> sending;  // the first of writes, on their way
    std::size_t queued = 0;                   // bytes in writes
    std::array<std::uint8_t, 4> header{};     // the welcome, as the joiner waits for it
    std::vector<std::uint8_t> body;
    // Bytes read and not yet taken as frames: the first inboxBytes of inbox,
    // which keeps its size between reads so that a read zeroes no room.
    std::vector<std::uint8_t> inbox;
    std::size_t inboxBytes = 0;
    bool open = true;
    // Refused or dismissed: what it sends is ignored, and it is closed once
    // what was sent to it has gone out.
    bool closing = false;
};

struct Player {
    std::string name;
    bool isHost = false;
};

}  // namespace

struct NetPeer::Impl : std::enable_shared_from_this<Impl> {
    using Clock = std::chrono::steady_clock;

    Impl(NetPeerEvents e, NetPeerLimits l)
        : events(std::move(e)), limits(l), acceptTimer(io), acceptPause(l.acceptPause), askTimer(io) {}

    NetPeerEvents events;
    const NetPeerLimits limits;
    asio::io_context io;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
    std::thread thread;
    std::unique_ptr<tcp::acceptor> acceptor;
    std::shared_ptr<Link> hostLink;  // joining side
    // Hosting side, session thread only: the joined players' links, and the
    // links that have not joined yet.
    std::map<std::uint32_t, std::shared_ptr<Link>> joiners;
    std::list<std::shared_ptr<Link>> waiting;    // oldest first
    std::list<std::shared_ptr<Link>> hangingUp;  // ended links awaiting their peer's end, oldest first
    asio::steady_timer acceptTimer;
    std::chrono::milliseconds acceptPause;
    std::uint64_t accepted = 0;
    // Hosting side, session thread only: the joiner's packet being judged. A
    // flood's packets are mostly dropped; they pass through this one buffer,
    // and only those that go on are copied.
    std::vector<std::uint8_t> judged;
    // Per address, when links let go to make room were let go (oldest
    // first), until a connection from there that came later is accepted.
    std::map<std::string, std::deque<Clock::time_point>> owed;
    // Asks the unseated players for their tokens; a stranger who cannot read
    // what its link was sent cannot guess its token.
    asio::steady_timer askTimer;
    std::mt19937_64 tokens = Seeded();
    // Joining side: the token the host's welcome asked for (0: none; a host
    // that asks nothing is answered nothing).
    std::uint64_t welcomeToken = 0;
    // Joining side, session thread: the host said it ends this peer's
    // session (it closes, or lets this peer go), so the link's end that
    // follows is no lost connection.
    bool farewell = false;
    std::atomic<bool> quiet{false};
    // Bytes of this peer's sends on their way to the session thread, and a
    // joiner's bytes waiting in its link to the host: what a yielding send
    // would wait behind.
    std::atomic<std::size_t> posted{0};
    std::atomic<std::size_t> waitingForHost{0};
    std::atomic<bool> resetLinks{false};
    std::atomic<std::uint32_t> listeningPort{0};

    mutable RankedMutex mutex{lockrank::PeerState, "NetPeer::mutex"};  // guards what follows
    std::map<std::uint32_t, Player> players;
    std::uint32_t self = 0;
    bool hosting = false;
    // Other threads post work to the session thread only while it holds the
    // mutex and this is set: once Close has cleared it nothing more comes, so
    // no work (which holds the peer, whose io_context holds the work) is left
    // behind after Close has drained the io_context.
    bool open = false;
    bool terminated = false;
    std::string lastError;
    AppId app{};
    std::string session;
    std::uint32_t nextId = 1;

    // --- events, never after Close began ---
    void Report(const std::string& text) {
        if (!quiet && events.problem) events.problem(text);
    }
    void Created(std::uint32_t id) {
        if (!quiet && events.playerCreated) events.playerCreated(id);
    }
    void Destroyed(std::uint32_t id) {
        if (!quiet && events.playerDestroyed) events.playerDestroyed(id);
    }
    void Deliver(std::uint32_t from, std::vector<std::uint8_t> packet) {
        if (!quiet && events.received) events.received(from, std::move(packet));
    }

    void StartThread() {
        work.emplace(asio::make_work_guard(io));
        thread = std::thread([self = shared_from_this()] { self->io.run(); });
    }

    // --- writing ---
    // A link whose peer stops reading is closed before its queue grows past
    // the limit; callers may be walking the links, so it goes a moment later.
    void Write(const std::shared_ptr<Link>& link, std::vector<std::uint8_t> frame) {
        if (!link->open || link->closing) return;
        if (link->queued + frame.size() > limits.queuedBytes) {
            link->closing = true;
            asio::post(io, [self = shared_from_this(), link] {
                self->LinkLost(link, "a peer does not read what is sent to it; the connection is closed", true);
            });
            return;
        }
        link->queued += frame.size();
        if (link == hostLink) waitingForHost = link->queued;
        link->writes.push_back(std::move(frame));
        if (link->writes.size() == 1) WriteNext(link);
    }
    // Whatever waits goes out together, as many frames as one write takes:
    // many small frames cost a write, not one each.
    void WriteNext(const std::shared_ptr<Link>& link) {
        link->sending.clear();
        for (const auto& frame : link->writes) {
            if (link->sending.size() == WriteGather) break;
            link->sending.push_back(asio::buffer(frame));
        }
        asio::async_write(link->socket, link->sending,
                          [self = shared_from_this(), link](const asio::error_code& error, std::size_t) {
                              if (!link->open) return;
                              if (error) return self->LinkLost(link, "send failed: " + error.message(), true);
                              for (std::size_t i = 0; i < link->sending.size(); ++i) {
                                  link->queued -= link->writes.front().size();
                                  link->writes.pop_front();
                              }
                              if (link == self->hostLink) self->waitingForHost = link->queued;
                              if (!link->writes.empty()) return self->WriteNext(link);
                              if (link->closing) self->HangUp(link);
                          });
    }

    // --- reading ---
    // Reads what has come, as much as a chunk at a time, and works off every
    // whole frame in it: a peer that sends many small frames costs a read per
    // chunk, not two per frame.
    void ReadNext(const std::shared_ptr<Link>& link) {
        const std::size_t had = link->inboxBytes;
        if (link->inbox.size() < had + ReadChunk) link->inbox.resize(had + ReadChunk);
        link->socket.async_read_some(asio::buffer(link->inbox.data() + had, ReadChunk),
                                     [self = shared_from_this(), link](const asio::error_code& error, std::size_t n) {
                                         if (!link->open) return;
                                         link->inboxBytes += n;
                                         if (error) return self->LinkLost(link, "", error != asio::error::eof);
                                         self->TakeFrames(link);
                                         if (link->open) self->ReadNext(link);
                                     });
    }
    void TakeFrames(const std::shared_ptr<Link>& link) {
        std::uint8_t* const in = link->inbox.data();
        const std::size_t size = link->inboxBytes;
        std::size_t at = 0;
        while (link->open && size - at >= 4) {
            const std::uint32_t n = ByteReader(in + at, 4).U32();
            if (n == 0 || n > MaxFrame) {
                // The stream can no longer be followed: this link ends.
                return LinkLost(
                    link, "a packet of " + std::to_string(n) + " bytes was refused; the connection is closed", true);
            }
            if (size - at - 4 < n) break;
            const std::uint8_t* frame = in + at + 4;
            at += 4 + n;
            if (link->closing) {
                // Whatever a closing link still says is read and ignored.
            } else if (hosting) {
                FromJoiner(link, frame, n);
            } else {
                FromHost(frame, n);
            }
        }
        if (!link->open || at == 0) return;
        std::memmove(in, in + at, size - at);
        link->inboxBytes = size - at;
    }

    // --- hosting ---
    void Accept() {
        auto link = std::make_shared<Link>(io);
        acceptor->async_accept(link->socket, [self = shared_from_this(), link](const asio::error_code& error) {
            if (!self->acceptor || !self->acceptor->is_open()) return;
            if (error) return self->AcceptLater(error);
            self->acceptPause = self->limits.acceptPause;
            self->Welcome(link);
            self->Accept();
        });
    }

    // An accept that fails (most often: no descriptors left) fails again at
    // once; the next try waits, longer each time, so the session thread does
    // not spin.
    void AcceptLater(const asio::error_code& error) {
        Report("a connection could not be accepted (" + error.message() + "); trying again in " +
               std::to_string(acceptPause.count()) + " ms");
        acceptTimer.expires_after(acceptPause);
        acceptTimer.async_wait([self = shared_from_this()](const asio::error_code& e) {
            if (!e && self->acceptor && self->acceptor->is_open()) self->Accept();
        });
        acceptPause = std::min(acceptPause * 2, limits.longestAcceptPause);
    }

    // A new connection gets the handshake time to join. When too many are
    // joining, from its address or in all, the oldest of them makes room: a
    // stranger who holds connections open cannot lock real players out.
    void Welcome(const std::shared_ptr<Link>& link) {
        asio::error_code ignored;
        link->address = link->socket.remote_endpoint(ignored).address().to_string();
        link->order = ++accepted;
        link->renewal = Renews(*link);
        std::vector<std::shared_ptr<Link>> fromThere;
        for (const auto& w : waiting)
            if (w->address == link->address) fromThere.push_back(w);
        std::shared_ptr<Link> victim;
        if (fromThere.size() >= limits.pendingPerAddress) {
            victim = RenewalOrOldest(fromThere);
        } else if (waiting.size() >= limits.pendingLinks && !waiting.empty()) {
            victim = RenewalOrOldest({waiting.begin(), waiting.end()});
        }
        if (victim) {
            Owe(victim->address);
            LinkLost(victim, "too many connections are joining at once; one was closed", true);
        }
        if (limits.pendingLinks == 0 || limits.pendingPerAddress == 0) {
            link->socket.close(ignored);
            return Report("no connection may join; one was refused");
        }
        waiting.push_back(link);
        link->socket.set_option(tcp::no_delay(true), ignored);
        link->deadline.expires_after(limits.handshakeTime);
        link->deadline.async_wait([self = shared_from_this(), link](const asio::error_code& e) {
            if (!e && link->player == 0) self->LinkLost(link, "a connection did not join in time; it is closed", true);
        });
        ReadNext(link);
    }

    // Ends a closing link once its last frame has gone out: no more sending,
    // and the peer is given the handshake time to hang up.
    void HangUp(const std::shared_ptr<Link>& link) {
        asio::error_code ignored;
        link->socket.shutdown(tcp::socket::shutdown_send, ignored);
        hangingUp.push_back(link);
        if (hangingUp.size() > MaxHangingUp) {
            const std::shared_ptr<Link> longest = hangingUp.front();
            EndCleanly(*longest);
            LinkLost(longest, "too many ended connections wait for their peers; one was closed at once", true);
        }
        link->deadline.expires_after(limits.handshakeTime);
        link->deadline.async_wait([self = shared_from_this(), link](const asio::error_code& e) {
            if (!e) self->LinkLost(link, "", true);
        });
    }

    void CloseWhenSent(const std::shared_ptr<Link>& link) {
        link->closing = true;
        if (link->writes.empty()) HangUp(link);
    }

    void FromJoiner(const std::shared_ptr<Link>& link, const std::uint8_t* frame, std::size_t size) {
        Reader in(frame, size);
        const std::uint8_t kind = in.U8();
        if (link->player == 0) {
            if (kind != FrameHello)
                return LinkLost(link, "a peer spoke before joining; the connection is closed", true);
            return Hello(link, in);
        }
        if (kind == FrameAnswer) return Answered(*link, in);
        if (kind != FrameData)
            return Report("a session frame of unknown kind " + std::to_string(kind) + " was dropped");
        in.U32();  // the sender's own idea of its id is not trusted
        const std::uint32_t to = in.U32();
        in.RestInto(judged);
        if (!in.Ok() || judged.empty()) return Report("a truncated game packet was dropped");
        // A packet to one player is judged as well: the host is the one
        // place that knows who may say what to whom.
        const NetRelay scope = RelayOf(link->player, to, judged);
        if (scope == NetRelay::Drop) return;
        Route(link->player, to, judged, scope);
    }

    void Hello(const std::shared_ptr<Link>& link, Reader& in) {
        AppId theirs{};
        in.Bytes(theirs.data(), theirs.size());
        const std::string name = in.Text();
        const bool answers = in.Left() > 0 && (in.U8() & HelloAnswers) != 0;
        if (!in.Ok()) return LinkLost(link, "a malformed join request was refused", true);
        if (theirs != app) {
            std::vector<std::uint8_t> refused = StartFrame(FrameRefused);
            FinishFrame(refused);
            Write(link, std::move(refused));
            Report("a peer of another game was refused");
            return CloseWhenSent(link);
        }
        waiting.remove(link);
        link->deadline.cancel();
        if (limits.unseatedLinks == 0 || limits.unseatedPerAddress == 0)
            return LinkLost(link, "no player may join without playing; one was refused", true);
        if (!MakeRoomForUnseated(link->address))
            return LinkLost(link, "too many players are joined without playing; one was refused", true);
        std::vector<std::uint8_t> welcome = StartFrame(FrameWelcome);
        std::vector<std::uint8_t> joined = StartFrame(FrameJoined);
        std::uint32_t id;
        {
            std::lock_guard<RankedMutex> hold(mutex);
            id = nextId++;
            players[id] = Player{name, false};
            PutU32(welcome, id);
            PutU32(welcome, self);
            PutText(welcome, session);
            PutU32(welcome, std::uint32_t(players.size()));
            for (const auto& [pid, p] : players) {
                PutU32(welcome, pid);
                PutU8(welcome, p.isHost ? 1 : 0);
                PutText(welcome, p.name);
            }
        }
        PutU32(joined, id);
        PutU8(joined, 0);
        PutText(joined, name);
        if (limits.askInterval.count() > 0) {
            link->token = NewToken();
            PutU64(welcome, link->token);
            if (answers) link->promised = Clock::now();
        }
        FinishFrame(welcome);
        FinishFrame(joined);
        link->player = id;
        for (auto& [pid, other] : joiners) Write(other, joined);
        joiners[id] = link;
        Write(link, std::move(welcome));
        AwaitSeat(link);
        Created(id);
    }

    static bool Unseated(const Link& link) { return !link.seated && !link.closing; }

    static std::mt19937_64 Seeded() {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device()};
        return std::mt19937_64(seed);
    }
    std::uint64_t NewToken() {
        std::uint64_t token = 0;
        while (token == 0) token = tokens();
        return token;
    }

    // Only the token asked for last counts, and once: answers that repeat
    // it, or bring another, cost a comparison and leave nothing behind.
    void Answered(Link& link, Reader& in) {
        const std::uint64_t token = in.U64();
        if (!in.Ok() || link.token == 0 || token != link.token) return;
        link.token = 0;
        link.answered = Clock::now();
    }

    // A joiner that answered its last ask is asked again, every interval
    // while it is not seated; one that has not answered yet is left to it.
    void AskAgainLater() {
        if (limits.askInterval.count() <= 0) return;
        askTimer.expires_after(limits.askInterval);
        askTimer.async_wait([self = shared_from_this()](const asio::error_code& e) {
            // A wait that had ended as the session closed must not begin another.
            if (e || !self->acceptor || !self->acceptor->is_open()) return;
            for (auto& [pid, link] : self->joiners)
                if (Unseated(*link) && link->answered && link->token == 0) {
                    link->token = self->NewToken();
                    self->Write(link, TokenFrame(FrameAsk, link->token));
                }
            self->TrimUnseated();
            self->AskAgainLater();
        });
    }

    // How far the host may trust that a link's peer is a joining peer whose
    // user is choosing: it has lately sent back what the host asked of it,
    // so it reads what it is sent and its session runs (Answering); or not
    // (Silent). A promise in its hello proves nothing, but a joining peer
    // answers its welcome at once: a link that promised is Awaited for one
    // ask interval after its welcome, and Silent if no answer has come by
    // then. An answer lapses after a few intervals.
    enum Standing { Silent, Awaited, Answering };
    Standing StandingOf(const Link& link) const {
        const Clock::time_point now = Clock::now();
        if (link.answered && now - *link.answered <= limits.askInterval * AnswerCounts) return Answering;
        if (!link.answered && link.promised && now - *link.promised <= limits.askInterval) return Awaited;
        return Silent;
    }

    // The unseated links, oldest first (ids grow), and how many of them each
    // address holds.
    struct UnseatedLinks {
        std::vector<std::shared_ptr<Link>> links;
        std::map<std::string, std::size_t> perAddress;
    };
    UnseatedLinks CountUnseated() const {
        UnseatedLinks u;
        for (const auto& [pid, other] : joiners)
            if (Unseated(*other)) {
                ++u.perAddress[other->address];
                u.links.push_back(other);
            }
        return u;
    }
    // Of the links (of `address` alone, unless empty), those of the lowest
    // standing, oldest first, and that standing.
    std::vector<std::shared_ptr<Link>> Lowest(const std::vector<std::shared_ptr<Link>>& links,
                                              const std::string& address, Standing& lowest) const {
        std::vector<std::shared_ptr<Link>> candidates;
        lowest = Answering;
        for (const auto& other : links) {
            if (!address.empty() && other->address != address) continue;
            const Standing standing = StandingOf(*other);
            if (standing < lowest) candidates.clear();
            if (standing <= lowest) candidates.push_back(other);
            lowest = std::min(lowest, standing);
        }
        return candidates;
    }

    // When too many players are joined without playing, from the newcomer's
    // address or in all, the oldest of them goes: of that address, else of
    // the address that holds the most. Strangers who join and never play
    // cannot keep a real player out, and from a few addresses they cannot
    // push out one who came from another.
    //
    // Strangers who come back at once whenever they are let go would make a
    // real player, who stays, the oldest: so a link that renews one let go
    // before goes first, and only then the oldest. Which link renews is a
    // guess, and from a player's own address it can go wrong: so before all
    // that, links go by their standing, those that do not answer the host's
    // asks before those that do, as a joining peer does while its user
    // chooses.
    //
    // A joining peer's first answer is a round trip away when it is
    // welcomed, and strangers who come back at once can arrive many times
    // in a round trip, the more so while the joiner's machine is busy. While
    // every candidate is awaited, the newcomer comes in over the limit, up to
    // twice it; past that the link awaited longest goes, but none in its
    // first quarter interval, while its answer may be on its way: then the
    // newcomer comes in up to AwaitedRoom times the limit, and is refused
    // past that. Those that do not answer in time are let go on the next
    // ask. False: the newcomer is refused.
    bool MakeRoomForUnseated(const std::string& address) {
        const UnseatedLinks u = CountUnseated();
        const std::size_t fromThere = u.perAddress.count(address) > 0 ? u.perAddress.at(address) : 0;
        const bool crowdedThere = fromThere >= limits.unseatedPerAddress;
        if (!crowdedThere && u.links.size() < limits.unseatedLinks) return true;
        Standing lowest;
        const std::vector<std::shared_ptr<Link>> candidates = Lowest(u.links, crowdedThere ? address : "", lowest);
        std::shared_ptr<Link> victim;
        if (lowest == Awaited) {
            const auto over = [&](std::size_t times) {
                return fromThere >= times * limits.unseatedPerAddress || u.links.size() >= times * limits.unseatedLinks;
            };
            if (!over(2)) return true;
            const Clock::time_point welcomedBefore = Clock::now() - limits.askInterval / 4;
            for (const auto& candidate : candidates)
                if (*candidate->promised < welcomedBefore) {
                    victim = candidate;
                    break;
                }
            if (!victim) return !over(AwaitedRoom);
        } else {
            victim = RenewalOrOldestOfMost(candidates);
        }
        if (!victim) return true;
        Owe(victim->address);
        LetGo(victim, "too many players are joined without playing; one was let go");
        return true;
    }

    // Links let in over the limit while they were awaited: those that have
    // not answered go, down to the limit, from each address, then in all.
    void TrimUnseated() {
        for (;;) {
            const UnseatedLinks u = CountUnseated();
            std::string over;
            for (const auto& [address, n] : u.perAddress)
                if (n > limits.unseatedPerAddress) over = address;
            if (over.empty() && u.links.size() <= limits.unseatedLinks) return;
            Standing lowest;
            const std::vector<std::shared_ptr<Link>> candidates = Lowest(u.links, over, lowest);
            if (lowest != Silent) return;
            const std::shared_ptr<Link> victim = RenewalOrOldestOfMost(candidates);
            if (!victim) return;
            Owe(victim->address);
            LetGo(victim, "too many players are joined without playing; one was let go");
        }
    }

    // Of these links (oldest first): the one that renews one let go before,
    // else the oldest of the address that holds the most of them.
    static std::shared_ptr<Link> RenewalOrOldestOfMost(const std::vector<std::shared_ptr<Link>>& links) {
        if (std::shared_ptr<Link> renewal = Renewal(links)) return renewal;
        std::map<std::string, std::size_t> perAddress;
        std::size_t most = 0;
        for (const auto& link : links) most = std::max(most, ++perAddress[link->address]);
        for (const auto& link : links)
            if (perAddress[link->address] == most) return link;
        return nullptr;
    }

    // Of these links (oldest first), the oldest that renews one let go
    // before. Which of an address's links came back is not known: of its
    // links, as many of the newest as came back are taken for the renewals,
    // so that a player who came from there meanwhile and stays is not.
    // The one taken goes, and with it its address's mark: an older link that
    // was marked, not taken, is no longer marked.
    static std::shared_ptr<Link> Renewal(const std::vector<std::shared_ptr<Link>>& links) {
        std::map<std::string, std::size_t> renewals;
        for (const auto& link : links) renewals[link->address] += link->renewal;
        std::shared_ptr<Link> oldest;
        for (auto it = links.rbegin(); it != links.rend(); ++it) {
            std::size_t& left = renewals[(*it)->address];
            if (left == 0) continue;
            --left;
            oldest = *it;
        }
        if (oldest && !oldest->renewal) {
            for (const auto& link : links)
                if (link->renewal && link->address == oldest->address) {
                    link->renewal = false;
                    break;
                }
        }
        return oldest;
    }
    static std::shared_ptr<Link> RenewalOrOldest(const std::vector<std::shared_ptr<Link>>& links) {
        std::shared_ptr<Link> renewal = Renewal(links);
        return renewal ? renewal : links.front();
    }

    // The address owes the host a link that may come back.
    void Owe(const std::string& address) {
        auto it = owed.find(address);
        if (it == owed.end()) {
            if (owed.size() >= MaxOwingAddresses) return;
            it = owed.emplace(address, std::deque<Clock::time_point>{}).first;
        }
        if (it->second.size() == MaxOwedPerAddress) it->second.pop_front();
        it->second.push_back(Clock::now());
    }

    // Whether a new link most likely brings back one its address was let go
    // of: it came (its first bytes arrived, as the system saw them) after
    // that one went. Connections wait to be accepted, a real player's among
    // them: one that came before a let-go renews nothing.
    bool Renews(Link& link) {
        auto it = owed.find(link.address);
        if (it == owed.end()) return false;
        tcp_info info{};
        socklen_t size = sizeof info;
        if (::getsockopt(link.socket.native_handle(), IPPROTO_TCP, TCP_INFO, &info, &size) != 0) return false;
        const Clock::time_point now = Clock::now();
        const Clock::time_point came = now - std::chrono::milliseconds(info.tcpi_last_data_recv) + ArrivalSlack;
        std::deque<Clock::time_point>& letGo = it->second;
        while (!letGo.empty() && now - letGo.front() > RenewalTime) letGo.pop_front();
        bool renews = false;
        for (auto at = letGo.begin(); at != letGo.end(); ++at)
            if (*at <= came) {
                letGo.erase(at);
                renews = true;
                break;
            }
        if (letGo.empty()) owed.erase(it);
        return renews;
    }

    // The player is gone for everyone at once; its link closes once the
    // game's word of why has gone out.
    void LetGo(const std::shared_ptr<Link>& link, const std::string& why) {
        Report(why);
        if (events.letGo) {
            const std::vector<std::uint8_t> packet = events.letGo(link->player);
            if (!packet.empty() && packet.size() <= NetPeer::MaxPacket)
                Write(link, DataFrame(self, link->player, packet));
        }
        DismissPlayer(link->player);
    }

    // A joined player that has not taken part in the game by the seat time
    // is let go.
    void AwaitSeat(const std::shared_ptr<Link>& link) {
        link->deadline.expires_after(limits.seatTime);
        link->deadline.async_wait([self = shared_from_this(), link](const asio::error_code& e) {
            if (e || link->seated || !link->open || link->closing) return;
            self->LetGo(link, "a player did not take part in time; it is let go");
        });
    }

    void SeatPlayer(std::uint32_t id) {
        auto it = joiners.find(id);
        if (it == joiners.end() || it->second->closing) return;
        it->second->seated = true;
        it->second->token = 0;
        it->second->deadline.cancel();
    }

    // The host's decision for a game packet, taken in its one relay order.
    NetRelay RelayOf(std::uint32_t from, std::uint32_t to, const std::vector<std::uint8_t>& packet) {
        if (quiet) return NetRelay::Drop;
        return events.relay ? events.relay(from, to, packet) : NetRelay::All;
    }

    // A game packet from `from` (a joiner or this host) to its addressee.
    void Route(std::uint32_t from, std::uint32_t to, std::vector<std::uint8_t> packet, NetRelay scope) {
        std::vector<std::uint8_t> frame = DataFrame(from, to, packet);
        if (to == AllPlayers) {
            for (auto& [pid, link] : joiners)
                if (pid != from && (scope == NetRelay::All || (scope == NetRelay::Seated && link->seated)))
                    Write(link, frame);
            if (from != self) Deliver(from, std::move(packet));
        } else if (to == self) {
            Deliver(from, std::move(packet));
        } else if (auto it = joiners.find(to); it != joiners.end()) {
            Write(it->second, std::move(frame));
        }
    }

    // --- joining ---
    void FromHost(const std::uint8_t* frame, std::size_t size) {
        Reader in(frame, size);
        const std::uint8_t kind = in.U8();
        switch (kind) {
            case FrameJoined: {
                const std::uint32_t id = in.U32();
                const bool isHost = in.U8() != 0;
                const std::string name = in.Text();
                if (!in.Ok() || id == AllPlayers) return Report("a malformed player announcement was dropped");
                {
                    std::lock_guard<RankedMutex> hold(mutex);
                    players[id] = Player{name, isHost};
                }
                return Created(id);
            }
            case FrameLeft: {
                const std::uint32_t id = in.U32();
                if (!in.Ok()) return Report("a malformed player departure was dropped");
                bool known;
                {
                    std::lock_guard<RankedMutex> hold(mutex);
                    auto it = players.find(id);
                    if (id == self || (it != players.end() && it->second.isHost)) {
                        farewell = true;
                        return;
                    }
                    known = players.erase(id) > 0;
                }
                if (known) Destroyed(id);
                return;
            }
            case FrameData: {
                const std::uint32_t from = in.U32();
                in.U32();
                std::vector<std::uint8_t> packet = in.Rest();
                if (!in.Ok() || packet.empty()) return Report("a truncated game packet was dropped");
                return Deliver(from, std::move(packet));
            }
            case FrameAsk: {
                const std::uint64_t token = in.U64();
                if (!in.Ok()) return Report("a malformed ask of the host was dropped");
                return Write(hostLink, TokenFrame(FrameAnswer, token));
            }
            default: return Report("a session frame of unknown kind " + std::to_string(kind) + " was dropped");
        }
    }

    // Connects, says hello and reads the welcome, all within the handshake time.
    NetResult Handshake(const std::string& host, std::uint32_t port, const std::string& player) {
        hostLink = std::make_shared<Link>(io);
        std::string failure = "no answer from the host";
        bool welcomed = false;
        tcp::resolver resolver(io);
        asio::error_code error;
        auto endpoints = resolver.resolve(host, std::to_string(port), error);
        if (error) return Fail("cannot resolve " + host + ": " + error.message());

        std::vector<std::uint8_t> hello = StartFrame(FrameHello);
        hello.insert(hello.end(), app.begin(), app.end());
        PutText(hello, player);
        PutU8(hello, HelloAnswers);
        FinishFrame(hello);

        auto link = hostLink;
        asio::async_connect(link->socket, endpoints, [&, link](const asio::error_code& e, const tcp::endpoint&) {
            if (e) {
                failure = "cannot connect: " + e.message();
                return;
            }
            asio::error_code ignored;
            link->socket.set_option(tcp::no_delay(true), ignored);
            link->socket.set_option(asio::socket_base::send_buffer_size(SystemSendBuffer), ignored);
            asio::async_write(link->socket, asio::buffer(hello), [&, link](const asio::error_code& e2, std::size_t) {
                if (e2) {
                    failure = "cannot send: " + e2.message();
                    return;
                }
                asio::async_read(link->socket, asio::buffer(link->header),
                                 [&, link](const asio::error_code& e3, std::size_t) {
                                     if (e3 == asio::error::eof || e3 == asio::error::connection_reset)
                                         failure = HungUpBeforeWelcome;
                                     if (e3) return;
                                     std::uint32_t n = 0;
                                     for (int i = 0; i < 4; ++i)
                                         n |= std::uint32_t(link->header[std::size_t(i)]) << (8 * i);
                                     if (n == 0 || n > MaxFrame) {
                                         failure = "the host's answer is malformed";
                                         return;
                                     }
                                     link->body.resize(n);
                                     asio::async_read(link->socket, asio::buffer(link->body),
                                                      [&](const asio::error_code& e4, std::size_t) {
                                                          if (!e4) welcomed = Welcome(failure);
                                                          // At once: the host ranks this link by it.
                                                          if (welcomed && welcomeToken != 0)
                                                              Write(hostLink, TokenFrame(FrameAnswer, welcomeToken));
                                                      });
                                 });
            });
        });
        io.run_for(HandshakeTime);
        if (!welcomed) {
            asio::error_code ignored;
            hostLink->socket.close(ignored);
            io.restart();
            io.run();  // the cancelled operations finish before their locals go
            hostLink.reset();
            io.restart();
            return Fail(failure);
        }
        io.restart();
        return NetResult::Ok;
    }

    bool Welcome(std::string& failure) {
        Reader in(hostLink->body.data(), hostLink->body.size());
        const std::uint8_t kind = in.U8();
        if (kind == FrameRefused) {
            failure = "the host plays another game";
            return false;
        }
        if (kind != FrameWelcome) {
            failure = "the host's answer is malformed";
            return false;
        }
        const std::uint32_t id = in.U32();
        in.U32();  // the host's id: also listed with its flag below
        std::string name = in.Text();
        const std::uint32_t count = in.U32();
        std::map<std::uint32_t, Player> listed;
        for (std::uint32_t i = 0; i < count && in.Ok(); ++i) {
            const std::uint32_t pid = in.U32();
            const bool isHost = in.U8() != 0;
            listed[pid] = Player{in.Text(), isHost};
        }
        // A host that asks nothing ends its welcome with the players.
        welcomeToken = in.Left() >= 8 ? in.U64() : 0;
        if (!in.Ok() || id == AllPlayers || listed.count(id) == 0) {
            failure = "the host's answer is malformed";
            return false;
        }
        std::lock_guard<RankedMutex> hold(mutex);
        self = id;
        session = std::move(name);
        players = std::move(listed);
        return true;
    }

    NetResult Fail(const std::string& why) {
        std::lock_guard<RankedMutex> hold(mutex);
        lastError = why;
        return NetResult::Failed;
    }

    // --- losing links ---
    // `lost`: the link broke rather than being ended by its peer.
    void LinkLost(const std::shared_ptr<Link>& link, const std::string& why, bool lost) {
        if (!link->open) return;
        link->open = false;
        asio::error_code ignored;
        link->socket.close(ignored);
        link->deadline.cancel();
        if (!why.empty()) Report(why);
        hangingUp.remove(link);
        if (!hosting) {
            bool first;
            {
                std::lock_guard<RankedMutex> hold(mutex);
                first = open && !terminated;
                terminated = true;
                open = false;
            }
            // A host that ends this peer's session says so first: without
            // its word the link broke, or the host's process ended unasked.
            if (first && !quiet && events.sessionTerminated) events.sessionTerminated(lost || !farewell);
            return;
        }
        waiting.remove(link);
        if (link->player == 0) return;  // never joined
        if (link->closing) {
            // Let go already, unless it is a player that stopped reading.
            if (joiners.count(link->player) == 0 || joiners[link->player] != link) return;
        }  // never joined, or gone already
        Depart(link->player);
    }

    // A joined player is gone for everyone.
    void Depart(std::uint32_t id) {
        joiners.erase(id);
        {
            std::lock_guard<RankedMutex> hold(mutex);
            players.erase(id);
        }
        const std::vector<std::uint8_t> left = LeftFrame(id);
        for (auto& [pid, other] : joiners) Write(other, left);
        Destroyed(id);
    }

    void DismissPlayer(std::uint32_t id) {
        auto it = joiners.find(id);
        if (it == joiners.end()) return;
        std::shared_ptr<Link> link = it->second;
        Depart(id);
        Write(link, LeftFrame(id));
        CloseWhenSent(link);
    }

    // A link closed with bytes of its peer unread is reset, which the peer
    // would take for a lost connection: the end goes out first, and what has
    // come (a joiner's answer, a packet) is read away, a bounded amount of it.
    static void EndCleanly(Link& link) {
        asio::error_code ignored;
        link.socket.shutdown(tcp::socket::shutdown_send, ignored);
        std::array<std::uint8_t, 4096> scratch;
        for (std::size_t read = 0; read < std::size_t(SystemReceiveBuffer) && link.socket.available(ignored) > 0;) {
            const std::size_t n = link.socket.read_some(asio::buffer(scratch), ignored);
            if (n == 0) break;
            read += n;
        }
    }

    // The joiner hears that the host ends its session, when that can go out
    // at once, whole, and not inside a frame on its way: else it will take
    // the end for a lost connection.
    void SayFarewell(Link& link) {
        if (!link.writes.empty()) return;
        const std::vector<std::uint8_t> frame = LeftFrame(self);
        asio::error_code error;
        link.socket.non_blocking(true, error);
        if (!error) link.socket.write_some(asio::buffer(frame), error);
    }

    // With `settle`, the writes that have gone out but whose completion
    // waits its turn are let finish first, so that the farewell goes out
    // after them; writes still waiting for their peer then get none.
    void CloseAll(bool settle = true) {
        asio::error_code ignored;
        if (acceptor) acceptor->close(ignored);
        acceptTimer.cancel();
        askTimer.cancel();
        std::vector<std::shared_ptr<Link>> links(waiting.begin(), waiting.end());
        links.insert(links.end(), hangingUp.begin(), hangingUp.end());
        for (auto& [pid, link] : joiners) links.push_back(link);
        if (hostLink) links.push_back(hostLink);
        if (settle && hosting && !resetLinks &&
            std::any_of(links.begin(), links.end(), [](const auto& link) { return !link->writes.empty(); })) {
            asio::post(io, [self = shared_from_this()] { self->CloseAll(false); });
            return;
        }
        for (auto& link : links) {
            // A reset tells the peer that the session was lost, not ended.
            if (resetLinks) {
                link->socket.set_option(asio::socket_base::linger(true, 0), ignored);
            } else {
                if (hosting && link->player != 0 && link->open && !link->closing) SayFarewell(*link);
                EndCleanly(*link);
            }
            link->open = false;
            link->socket.close(ignored);
            link->deadline.cancel();
        }
        joiners.clear();
        waiting.clear();
        hangingUp.clear();
        work.reset();
    }
};

NetPeer::NetPeer(NetPeerEvents events, NetPeerLimits limits)
    : impl_(std::make_shared<Impl>(std::move(events), limits)) {}

NetPeer::~NetPeer() { Close(); }

NetResult NetPeer::Host(const AppId& app, std::uint32_t port, const std::string& session, const std::string& player,
                        const std::string& bindAddress) {
    Impl& m = *impl_;
    if (m.thread.joinable() || IsOpen()) return m.Fail("a session is already open");
    if (port > 65535) return NetResult::BadPort;
    asio::error_code error;
    tcp::endpoint at(tcp::v4(), std::uint16_t(port));
    if (!bindAddress.empty()) {
        const auto address = asio::ip::make_address(bindAddress, error);
        if (error) return m.Fail("bad address " + bindAddress);
        at = tcp::endpoint(address, std::uint16_t(port));
    }
    auto acceptor = std::make_unique<tcp::acceptor>(m.io);
    // Accepted links take the listener's receive buffer.
    if (acceptor->open(at.protocol(), error) || acceptor->set_option(tcp::acceptor::reuse_address(true), error) ||
        acceptor->set_option(asio::socket_base::receive_buffer_size(SystemReceiveBuffer), error) ||
        acceptor->bind(at, error) || acceptor->listen(asio::socket_base::max_listen_connections, error))
        return m.Fail("cannot listen on port " + std::to_string(port) + ": " + error.message());
    m.listeningPort = acceptor->local_endpoint(error).port();
    m.acceptor = std::move(acceptor);
    std::uint32_t id;
    {
        std::lock_guard<RankedMutex> hold(m.mutex);
        m.app = app;
        m.session = session;
        m.hosting = true;
        m.open = true;
        id = m.self = m.nextId++;
        m.players[id] = Player{player.substr(0, MaxName), true};
    }
    m.Accept();
    m.AskAgainLater();
    asio::post(m.io, [self = impl_, id] { self->Created(id); });
    m.StartThread();
    return NetResult::Ok;
}

NetResult NetPeer::Connect(const AppId& app, const std::string& host, std::uint32_t port, const std::string& player) {
    Impl& m = *impl_;
    if (m.thread.joinable() || IsOpen()) return m.Fail("a session is already open");
    if (port == 0 || port > 65535) return NetResult::BadPort;
    m.app = app;
    const NetResult result = m.Handshake(host, port, player);
    if (result != NetResult::Ok) return result;
    std::vector<std::uint32_t> ids;
    {
        std::lock_guard<RankedMutex> hold(m.mutex);
        m.open = true;
        for (const auto& [pid, p] : m.players) ids.push_back(pid);
    }
    // Every player is known before the first packet from the host is read.
    // The answer to the welcome went out as it came.
    asio::post(m.io, [self = impl_, ids] {
        for (std::uint32_t id : ids) self->Created(id);
        self->ReadNext(self->hostLink);
    });
    m.StartThread();
    return NetResult::Ok;
}

void NetPeer::Close(bool connectionLost) {
    Impl& m = *impl_;
    if (connectionLost) m.resetLinks = true;
    m.quiet = true;
    {
        std::lock_guard<RankedMutex> hold(m.mutex);
        m.open = false;
        m.players.clear();
    }
    if (!m.thread.joinable()) return;
    asio::post(m.io, [self = impl_] { self->CloseAll(); });
    if (m.thread.get_id() == std::this_thread::get_id()) {
        m.thread.detach();  // closed from one of its own events: it ends by itself
        return;
    }
    m.thread.join();
    // Work posted while the thread was ending would hold the peer for ever.
    m.io.restart();
    m.io.poll();
}

void NetPeer::Dismiss(std::uint32_t player) {
    std::lock_guard<RankedMutex> hold(impl_->mutex);
    if (!impl_->open) return;
    asio::post(impl_->io, [self = impl_, player] { self->DismissPlayer(player); });
}

void NetPeer::Seat(std::uint32_t player) {
    std::lock_guard<RankedMutex> hold(impl_->mutex);
    if (!impl_->open) return;
    asio::post(impl_->io, [self = impl_, player] { self->SeatPlayer(player); });
}

bool NetPeer::SendTo(std::uint32_t to, const std::uint8_t* data, std::size_t size, bool loopback, bool yield) {
    Impl& m = *impl_;
    if (data == nullptr || size == 0 || size > MaxPacket) return false;
    if (yield && m.posted + m.waitingForHost > m.limits.yieldingBytes) return false;
    std::vector<std::uint8_t> packet(data, data + size);
    std::lock_guard<RankedMutex> hold(m.mutex);
    if (!m.open || (to != AllPlayers && m.players.count(to) == 0)) return false;
    const std::uint32_t self = m.self;
    const bool hosting = m.hosting;
    m.posted += size;
    asio::post(m.io, [s = impl_, to, self, hosting, loopback, packet = std::move(packet)]() mutable {
        s->posted -= packet.size();
        const bool toSelfToo = to == self || (to == AllPlayers && loopback);
        if (hosting) {
            // The host's own packets to all take their place in the relay order too.
            NetRelay scope = NetRelay::All;
            if (to == AllPlayers && (scope = s->RelayOf(self, to, packet)) == NetRelay::Drop) return;
            if (to != self) s->Route(self, to, packet, scope);
        } else if (to != self && s->hostLink && s->hostLink->open) {
            s->Write(s->hostLink, DataFrame(self, to, packet));
        }
        if (toSelfToo) s->Deliver(self, std::move(packet));
    });
    return true;
}

bool NetPeer::PlayerInfo(std::uint32_t id, std::string& name, bool& isHost) const {
    std::lock_guard<RankedMutex> hold(impl_->mutex);
    auto it = impl_->players.find(id);
    if (it == impl_->players.end()) return false;
    name = it->second.name;
    isHost = it->second.isHost;
    return true;
}

std::uint32_t NetPeer::LocalPlayer() const {
    std::lock_guard<RankedMutex> hold(impl_->mutex);
    return impl_->open ? impl_->self : 0;
}

bool NetPeer::IsOpen() const {
    std::lock_guard<RankedMutex> hold(impl_->mutex);
    return impl_->open;
}

std::uint32_t NetPeer::ListeningPort() const { return impl_->listeningPort; }

std::string NetPeer::LastError() const {
    std::lock_guard<RankedMutex> hold(impl_->mutex);
    return impl_->lastError;
}

}  // namespace qel
