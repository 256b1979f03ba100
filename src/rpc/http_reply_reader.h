#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace stakeboard::rpc {

// Reads one HTTP/1.x reply as its bytes arrive, in pieces of any size: the status line, the headers, and for
// a 200 the body, framed by Content-Length, chunked transfer coding or the end of the connection. Interim
// replies (100 Continue and the like) are skipped. For any status but 200 the reply ends with its headers:
// the body is not read, and the connection cannot carry another call.
class HttpReplyReader {
public:
    enum class State { Reading, Done, Failed };

    // Takes the bytes that belong to this reply; bytes after its end make the connection unusable.
    State Feed(std::string_view data);
    // The connection ended: a body framed by the end of the connection is complete, anything else failed.
    State Closed();

    State state() const { return state_; }
    // A final status line arrived (interim replies do not count).
    bool HasStatus() const { return status_ != 0; }
    int Status() const { return status_; }
    // "401 Unauthorized": the status line after the version.
    const std::string& StatusLine() const { return statusLine_; }
    std::string& Body() { return body_; }
    // The body grew past the cap on replies.
    bool Overflowed() const { return overflowed_; }
    // Why reading failed.
    const std::string& Error() const { return error_; }
    // Done, the server keeps the connection open, and nothing followed the reply.
    bool Reusable() const { return state_ == State::Done && persistent_ && !trailing_; }
    // Bytes of this reply taken so far.
    size_t BytesRead() const { return bytesRead_; }

    // Ready for the next reply on the same connection.
    void Reset();

private:
    enum class Phase { StatusLine, Headers, ChunkSize, ChunkData, ChunkDataEnd, Trailers, FixedBody, UntilClose };

    State fail(std::string why);
    State lineDone(std::string_view line);
    State statusLineDone(std::string_view line);
    State headerDone(std::string_view line);
    State headDone();
    State chunkSizeDone(std::string_view line);
    bool appendBody(std::string_view data);

    State state_ = State::Reading;
    Phase phase_ = Phase::StatusLine;
    std::string line_;      // the line being read
    size_t headBytes_ = 0;  // status line and headers of this reply so far
    int status_ = 0;
    int interimStatus_ = 0;  // a 1xx reply being skipped
    std::string statusLine_;
    bool http10_ = false;
    bool persistent_ = true;
    bool chunked_ = false;
    bool hasLength_ = false;
    bool transferCoded_ = false;  // a coding other than chunked: the body runs to the end
    uint64_t remaining_ = 0;      // of the fixed body or the current chunk
    std::string body_;
    bool overflowed_ = false;
    bool trailing_ = false;
    size_t bytesRead_ = 0;
    std::string error_;
};

}  // namespace stakeboard::rpc
