/*
 * Serves HTTP GET pages over non-blocking sockets, all on the thread that calls Serve. Listen must
 * succeed first; Serve then waits on epoll and passes each event to accept or, through onEvent, to
 * the connection it belongs to. A connection goes from readHead through the handler to answer,
 * write and drain, and often runs that whole way inside accept. Many of these steps can end in
 * close, which destroys the Connection, so a reference must not be used after them without a new
 * look-up by id. `connections_` and the counts in `perSource_` change together.
 */
#include "app/page_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

#include <fmt/format.h>

namespace stakeboard::app {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Tags for the two descriptors that are no connections. Connection ids count up one by one, so
// they do not reach the top two 64-bit values in practice.
constexpr uint64_t ListenTag = ~uint64_t{0};
constexpr uint64_t WakeTag = ~uint64_t{0} - 1;
// After an answer to a request that may still be sending (a refused POST), its input is read and dropped
// this long, so that the client sees the answer rather than a reset.
constexpr auto LingerTime = 1s;

std::string systemText(int error) {
    return std::generic_category().message(error);
}

// A status without a case of its own keeps its number but gets the default's words, so a page that
// answers with a new status needs a case here.
std::string_view reasonOf(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 431:
        return "Request Header Fields Too Large";
    default:
        return "Internal Server Error";
    }
}

// The headers an answer of `status` must carry beside its type and length.
std::string_view extraHeaders(int status) {
    // Each text brings its own line end, because answer() places it directly before the next
    // header.
    switch (status) {
    case 401:
        return "WWW-Authenticate: Bearer realm=\"stakeboard\"\r\n";
    case 405:
        return "Allow: GET\r\n";
    default:
        return "";
    }
}

// Folds ASCII letters only and ignores the locale, which is enough for header names.
bool equalFold(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        x = (x >= 'A' && x <= 'Z') ? static_cast<char>(x - 'A' + 'a') : x;
        y = (y >= 'A' && y <= 'Z') ? static_cast<char>(y - 'A' + 'a') : y;
        if (x != y) {
            return false;
        }
    }
    return true;
}

// The trailing '\r' goes too: lines are cut at '\n' alone, so a CRLF line still carries it.
std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

bool holdsControl(std::string_view text) {
    for (const char c : text) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and would
        // count as control characters. A tab does count as one.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            return true;
        }
    }
    return false;
}

}  // namespace

// Gives 200, or 400 for a head that is refused, in which case `request` may be partly filled.
// `head` ends before the blank line. The method is not looked at, since readHead has already
// compared it with GET.
int ParsePageHead(std::string_view head, PageRequest& request) {
    const size_t lineEnd = head.find('\n');
    const std::string_view line = trim(head.substr(0, lineEnd));
    // In "GET /metrics?x=1 HTTP/1.1" the blanks are at 3 and 16, so the target is the 12
    // characters from 4, and the path kept from it is "/metrics". With a single blank there is no
    // version, and the line is refused.
    const size_t firstBlank = line.find(' ');
    const size_t lastBlank = line.rfind(' ');
    if (firstBlank == std::string_view::npos || lastBlank == firstBlank ||
        !line.substr(lastBlank + 1).starts_with("HTTP/1.")) {
        return 400;
    }
    const std::string_view target = line.substr(firstBlank + 1, lastBlank - firstBlank - 1);
    if (!target.starts_with('/') || holdsControl(target)) {
        return 400;
    }
    request.path.assign(target.substr(0, target.find('?')));
    bool hostSeen = false;
    bool authorizationSeen = false;
    size_t at = lineEnd == std::string_view::npos ? head.size() : lineEnd + 1;
    while (at < head.size()) {
        const size_t end = head.find('\n', at);
        const std::string_view header = head.substr(at, end == std::string_view::npos ? head.size() - at : end - at);
        at = end == std::string_view::npos ? head.size() : end + 1;
        const size_t colon = header.find(':');
        // Tested before the missing colon, because a blank line has no colon either and ends the
        // headers rather than spoiling them.
        if (trim(header).empty()) {
            break;
        }
        if (colon == std::string_view::npos) {
            return 400;
        }
        if (equalFold(header.substr(0, colon), "host")) {
            if (hostSeen) {
                return 400;  // two hosts: which one the request meant is anyone's guess
            }
            hostSeen = true;
            const std::string_view host = trim(header.substr(colon + 1));
            if (holdsControl(host)) {
                return 400;
            }
            request.host.assign(host);
        } else if (equalFold(header.substr(0, colon), "authorization")) {
            // As with the host, a second value would leave open which one counts.
            if (authorizationSeen) {
                return 400;
            }
            authorizationSeen = true;
            const std::string_view credentials = trim(header.substr(colon + 1));
            if (holdsControl(credentials)) {
                return 400;
            }
            request.authorization.assign(credentials);
        }
    }
    return 200;
}

// One client from accept to close. The phase only moves forward, from Reading to Writing to
// Lingering, so a connection carries one answer.
struct PageListener::Connection {
    enum class Phase { Reading, Writing, Lingering };

    // Key in `connections_` and tag in epoll. Unlike a descriptor number it is not reused, so an
    // event left over from a closed connection finds nothing.
    uint64_t id = 0;
    int fd = -1;
    uint32_t source = 0;  // the client's IPv4 address, network order
    Phase phase = Phase::Reading;
    bool served = false;  // answered a whole, valid request (a status below 400)
    // The events epoll was last told to watch, kept to spare a system call when nothing changes.
    uint32_t watched = 0;
    std::string head;    // the request as read so far
    std::string answer;  // the status line and headers of the answer
    PageBody body;       // its body, shared with every connection sending the same page
    size_t sent = 0;     // bytes of answer and body sent
    // Set at accept and covering both the request and its answer; lingering can only bring it
    // forward.
    Clock::time_point deadline;

    // Which connection gives way first: refused, then incomplete, then served.
    int rank() const { return phase == Phase::Reading ? 1 : served ? 2 : 0; }
};

PageListener::PageListener(Handler handler)
    : handler_(std::move(handler)),
      epollFd_(::epoll_create1(EPOLL_CLOEXEC)),
      wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    // Registered here rather than in Serve, so a Stop that comes before Serve is seen at its first
    // wait.
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = WakeTag;
    ::epoll_ctl(epollFd_, EPOLL_CTL_ADD, wakeFd_, &event);
}

// Closes the descriptors directly: close() would erase from the map while this loop walks it.
PageListener::~PageListener() {
    for (auto& [id, connection] : connections_) {
        ::close(connection->fd);
    }
    if (listenFd_ >= 0) {
        ::close(listenFd_);
    }
    ::close(wakeFd_);
    ::close(epollFd_);
}

Status PageListener::Listen(std::string_view host, int port) {
    address_ = fmt::format("{}:{}", host, port);
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return Fail(fmt::format("listen tcp {}: socket: {}", address_, systemText(errno)));
    }
    // SO_REUSEADDR only: a port another program (or a second console) holds is refused, never shared.
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_port = htons(static_cast<uint16_t>(port));
    // Stays empty while every step succeeds. Each branch reads errno before the descriptor is
    // closed below, which could overwrite it.
    std::string text;
    if (::inet_pton(AF_INET, std::string(host).c_str(), &sin.sin_addr) != 1) {
        text = fmt::format("listen tcp {}: invalid address", address_);
    } else if (::bind(fd, reinterpret_cast<sockaddr*>(&sin), sizeof sin) != 0) {
        text = fmt::format("listen tcp {}: bind: {}", address_, systemText(errno));
    } else if (::listen(fd, 128) != 0) {
        text = fmt::format("listen tcp {}: listen: {}", address_, systemText(errno));
    }
    if (!text.empty()) {
        ::close(fd);
        return Fail(text);
    }
    // Stored only after full success; from here the destructor closes it.
    listenFd_ = fd;
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = ListenTag;
    ::epoll_ctl(epollFd_, EPOLL_CTL_ADD, listenFd_, &event);
    return {};
}

// Only writes to the eventfd, so another thread may call it while Serve waits. Serve does not read
// the count back, so the stop is lasting: a later Serve returns as well.
void PageListener::Stop() {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
}

Status PageListener::Serve() {
    std::vector<epoll_event> events(64);
    for (;;) {
        if (acceptPaused_ && Clock::now() >= acceptResumes_) {
            resumeAccepting();
        }
        // With no events the wait still ends after 250 ms, which bounds how late a passed deadline
        // or the end of an accept pause is noticed.
        const int ready = ::epoll_wait(epollFd_, events.data(), static_cast<int>(events.size()), 250);
        // An interrupted wait is no failure: `ready` is -1, the loop below does nothing, and the
        // deadlines are still checked.
        if (ready < 0 && errno != EINTR) {
            return Fail(fmt::format("listen tcp {}: {}", address_, systemText(errno)));
        }
        for (int i = 0; i < ready; ++i) {
            const uint64_t tag = events[i].data.u64;
            if (tag == WakeTag) {
                // Connections still open are left as they are; the destructor closes them.
                return {};
            }
            if (tag == ListenTag) {
                accept();
                continue;
            }
            // Looked up by id because an earlier event of the same batch may have closed this
            // connection, for instance when accept made room.
            if (auto found = connections_.find(tag); found != connections_.end()) {
                onEvent(*found->second, events[i].events);
            }
        }
        expire(Clock::now());
    }
}

void PageListener::accept() {
    // A bounded batch per readiness, so a flood of connections cannot starve the ones already open.
    for (int batch = 0; batch < 256; ++batch) {
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        const int fd = ::accept4(listenFd_, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // The connection stays in the backlog. The listening socket is still readable, and asking
                // again at once would fail again, as fast as the loop turns: rest instead.
                pauseAccepting(Clock::now());
            }
            return;  // none left (or a client that gave up while queued)
        }
        const uint32_t source = peer.sin_addr.s_addr;
        // Before the new connection is entered, so the limits hold with it included.
        makeRoom(source);
        auto connection = std::make_unique<Connection>();
        connection->id = ++nextId_;
        connection->fd = fd;
        connection->source = source;
        connection->deadline = Clock::now() + RequestDeadline;
        connection->watched = EPOLLIN;
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.u64 = connection->id;
        ::epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &event);
        // The reference outlives the move: the Connection is on the heap, and only its owning
        // pointer goes into the map.
        Connection& added = *connection;
        connections_.emplace(connection->id, std::move(connection));
        // Must come before readHead, which may close the connection and take the count down again.
        ++perSource_[source];
        // A client's request usually arrives with its connection: answered now, it never waits its turn.
        readHead(added);
    }
}

void PageListener::makeRoom(uint32_t source) {
    // Each pass frees a place, or moves a connection out of the incomplete rank: it ends.
    for (;;) {
        const auto own = perSource_.find(source);
        // A source at its own limit gives up one of its own connections, even if the total has
        // room; only the total limit lets any connection be chosen.
        const bool sourceFull = own != perSource_.end() && own->second >= MaxConnectionsPerSource;
        if (!sourceFull && connections_.size() < MaxConnections) {
            return;
        }
        const std::optional<uint64_t> id = victim(sourceFull ? std::optional<uint32_t>(source) : std::nullopt);
        if (!id) {
            return;
        }
        Connection& chosen = *connections_.at(*id);
        if (chosen.phase == Connection::Phase::Reading) {
            // It may have sent its whole request since it was last read: then it is answered, not cut off.
            readHead(chosen);
            // Looked up again because readHead may have destroyed `chosen`. If it was answered
            // instead, its rank is no longer 1, and the next pass chooses afresh.
            if (auto still = connections_.find(*id); still != connections_.end() && still->second->rank() == 1) {
                close(*id);
            }
            continue;
        }
        close(*id);
    }
}

// Gives the connection of the lowest rank, among those of `source` if one is given. Ranks 2, 1, 1
// in order of age choose the second: a later equal rank does not replace it. Nothing is below 0,
// so the search can stop there.
std::optional<uint64_t> PageListener::victim(std::optional<uint32_t> source) const {
    std::optional<uint64_t> chosen;
    int chosenRank = 3;
    for (const auto& [id, connection] : connections_) {  // oldest first: the first of a rank stays chosen
        if (source && connection->source != *source) {
            continue;
        }
        if (const int rank = connection->rank(); rank < chosenRank) {
            chosen = id;
            chosenRank = rank;
            if (rank == 0) {
                break;
            }
        }
    }
    return chosen;
}

// Keeps the listening socket in the epoll set but asks for no events, so a waiting backlog no
// longer wakes the loop. A second call during a pause does not move its end.
void PageListener::pauseAccepting(Clock::time_point now) {
    if (acceptPaused_) {
        return;
    }
    epoll_event event{};
    event.events = 0;
    event.data.u64 = ListenTag;
    ::epoll_ctl(epollFd_, EPOLL_CTL_MOD, listenFd_, &event);
    acceptPaused_ = true;
    acceptResumes_ = now + AcceptPause;
}

// Reached from Serve once the pause is over and from close(), where a freed descriptor may let
// accept succeed earlier.
void PageListener::resumeAccepting() {
    if (!acceptPaused_) {
        return;
    }
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = ListenTag;
    ::epoll_ctl(epollFd_, EPOLL_CTL_MOD, listenFd_, &event);
    acceptPaused_ = false;
}

void PageListener::onEvent(Connection& connection, uint32_t events) {
    switch (connection.phase) {
    case Connection::Phase::Reading:
        // The event bits are not needed here: recv itself reports an error or the end of the
        // stream.
        readHead(connection);
        return;
    case Connection::Phase::Writing:
        // epoll reports these two even when they were not asked for. The client can no longer take
        // the answer, so the rest is dropped.
        if ((events & (EPOLLERR | EPOLLHUP)) != 0) {
            close(connection.id);
            return;
        }
        write(connection);
        return;
    case Connection::Phase::Lingering:
        drain(connection);
        return;
    }
}

// Reads until the socket is empty, the request is answered or the connection is closed. In the
// last case `connection` no longer exists on return.
void PageListener::readHead(Connection& connection) {
    char buffer[4096];
    for (;;) {
        // Room for one byte over the limit, so that a head that is too long shows. It cannot reach
        // 0, which recv would answer like a closed stream, because a head over the limit is
        // answered below.
        const size_t room = MaxHeadBytes + 1 - connection.head.size();
        const ssize_t n = ::recv(connection.fd, buffer, std::min(room, sizeof buffer), 0);
        // A client that closes its side before the head is complete gets no answer.
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            close(connection.id);
            return;
        }
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;  // the rest comes later, or the deadline ends it
        }
        // Steps back three bytes, since the end mark may be split between reads. If 100 bytes
        // ended in "\r\n\r" and "\n" follows, the search starts at 97 and finds the mark there.
        const size_t searchFrom = connection.head.size() > 3 ? connection.head.size() - 3 : 0;
        connection.head.append(buffer, static_cast<size_t>(n));
        // The method is known with the first blank: anything but GET is answered before its headers, and
        // its body is never read.
        if (const size_t blank = connection.head.find(' '); blank != std::string::npos || connection.head.size() > 16) {
            // If no blank has come in more than 16 bytes, substr takes the whole head, which is
            // not "GET", and the request is refused as well.
            if (std::string_view(connection.head).substr(0, blank) != "GET") {
                answer(connection, PageReply{405, "text/plain; charset=utf-8", "only GET is served here\n"});
                return;
            }
        }
        size_t end = connection.head.find("\r\n\r\n", searchFrom);
        // Bare line feeds are accepted as the end of the head, but only if no CRLF pair was found.
        end = end == std::string::npos ? connection.head.find("\n\n", searchFrom > 0 ? searchFrom - 1 : 0) : end;
        if (end != std::string::npos && end < MaxHeadBytes) {
            PageRequest request;
            const int status = ParsePageHead(std::string_view(connection.head).substr(0, end), request);
            if (status != 200) {
                answer(connection, PageReply{status, "text/plain; charset=utf-8", "bad request\n"});
                return;
            }
            PageReply reply;
            // An exception from the handler costs this client a 500 and does not end Serve for the
            // others.
            try {
                reply = handler_(request);
            } catch (const std::exception&) {
                reply = PageReply{500, "text/plain; charset=utf-8", "internal error\n"};
            }
            answer(connection, reply);
            return;
        }
        if (connection.head.size() > MaxHeadBytes) {
            answer(connection, PageReply{431, "text/plain; charset=utf-8", "request head over 8 KiB\n"});
            return;
        }
    }
}

void PageListener::answer(Connection& connection, const PageReply& reply) {
    connection.head.clear();
    connection.head.shrink_to_fit();
    // Stands in for a missing body, so write() can use `connection.body` without a null test.
    static const PageBody empty = std::make_shared<const std::string>();
    connection.body = reply.body ? reply.body : empty;
    connection.answer = fmt::format(
        "HTTP/1.1 {} {}\r\nContent-Type: {}\r\nContent-Length: {}\r\n{}Connection: close\r\n\r\n", reply.status,
        reasonOf(reply.status), reply.contentType, connection.body->size(), extraHeaders(reply.status));
    connection.sent = 0;
    // A refused request gets rank 0 and is the first to give way when places run out.
    connection.served = reply.status < 400;
    connection.phase = Connection::Phase::Writing;
    write(connection);
}

// Sends as much as the socket takes and picks up at `sent` on the next call. With 120 bytes of
// headers, a body of 1000 and 300 sent, the headers are skipped, `bodySent` is 180 and one part of
// 820 bytes remains.
void PageListener::write(Connection& connection) {
    const size_t total = connection.answer.size() + connection.body->size();
    while (connection.sent < total) {
        iovec parts[2];
        int count = 0;
        if (connection.sent < connection.answer.size()) {
            parts[count++] =
                iovec{connection.answer.data() + connection.sent, connection.answer.size() - connection.sent};
        }
        const size_t bodySent =
            connection.sent > connection.answer.size() ? connection.sent - connection.answer.size() : 0;
        if (bodySent < connection.body->size()) {
            parts[count++] =
                iovec{const_cast<char*>(connection.body->data()) + bodySent, connection.body->size() - bodySent};
        }
        msghdr message{};
        message.msg_iov = parts;
        message.msg_iovlen = static_cast<size_t>(count);
        // MSG_NOSIGNAL turns a write to a client that has gone into an error instead of a SIGPIPE,
        // which by default ends the process.
        const ssize_t n = ::sendmsg(connection.fd, &message, MSG_NOSIGNAL);
        if (n > 0) {
            connection.sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Watches for output in place of input, so that what the client still sends does not
            // wake the loop meanwhile.
            if (connection.watched != EPOLLOUT) {
                epoll_event event{};
                event.events = EPOLLOUT;
                event.data.u64 = connection.id;
                ::epoll_ctl(epollFd_, EPOLL_CTL_MOD, connection.fd, &event);
                connection.watched = EPOLLOUT;
            }
            return;
        }
        close(connection.id);
        return;
    }
    // Answered: no more is sent, and what the client still sends is dropped for a moment.
    connection.answer.clear();
    connection.answer.shrink_to_fit();
    // Lets go of the shared page now rather than after the linger.
    connection.body.reset();
    ::shutdown(connection.fd, SHUT_WR);
    connection.phase = Connection::Phase::Lingering;
    // The earlier of the two, so lingering cannot extend the time given at accept.
    connection.deadline = std::min(connection.deadline, Clock::now() + LingerTime);
    if (connection.watched != EPOLLIN) {
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.u64 = connection.id;
        ::epoll_ctl(epollFd_, EPOLL_CTL_MOD, connection.fd, &event);
        connection.watched = EPOLLIN;
    }
    // The client may have closed already; then the connection ends here without another turn of
    // the loop.
    drain(connection);
}

void PageListener::drain(Connection& connection) {
    char buffer[4096];
    // At most 64 reads of 4 KiB, 256 KiB a call, so one busy sender cannot hold the loop. What is
    // left makes the socket readable again, until the deadline ends it.
    for (int reads = 0; reads < 64; ++reads) {
        const ssize_t n = ::recv(connection.fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            return;
        }
        close(connection.id);  // the client has finished
        return;
    }
}

// Takes the id by value, because callers pass `connection.id`, which dies with the erase below. An
// id that is already gone is ignored.
void PageListener::close(uint64_t id) {
    auto found = connections_.find(id);
    if (found == connections_.end()) {
        return;
    }
    ::close(found->second->fd);  // also leaves the epoll set
    // Entries that fall to zero are removed, so the map holds only sources with an open
    // connection.
    if (auto source = perSource_.find(found->second->source); source != perSource_.end() && --source->second == 0) {
        perSource_.erase(source);
    }
    connections_.erase(found);
    resumeAccepting();  // a descriptor has come free
}

void PageListener::expire(Clock::time_point now) {
    // The ids are collected first, since close() erases from the map being walked.
    std::vector<uint64_t> late;
    for (const auto& [id, connection] : connections_) {
        if (connection->deadline <= now) {
            late.push_back(id);
        }
    }
    for (const uint64_t id : late) {
        close(id);
    }
}

}  // namespace stakeboard::app
