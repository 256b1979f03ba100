#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Just enough HTTP/1.1 for the simulated servers: requests with a declared length, kept-alive connections.
namespace stakeboard::sim {

struct HttpRequest {
    std::string method;
    std::string path;   // the target without its query
    std::string query;  // the text after '?', if any
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    bool keepAlive = true;

    // The value of the first header named `name` (any ASCII case); nullptr when there is none.
    const std::string* Header(std::string_view name) const;
    // The value of `key` in the query (no percent-decoding); empty when absent.
    std::string QueryValue(std::string_view key) const;
};

enum class ParseStatus { Incomplete, Complete, Bad };

struct ParseOutcome {
    ParseStatus status = ParseStatus::Incomplete;
    int errorStatus = 400;  // for Bad: the status to answer before closing
    size_t consumed = 0;    // for Complete: bytes of the buffer the request took
};

inline constexpr size_t MaxHeaderBytes = 16 * 1024;
inline constexpr size_t MaxBodyBytes = 1024 * 1024;

// Reads one request from the front of `buffer` into `request`.
ParseOutcome ParseRequest(std::string_view buffer, HttpRequest& request);

// A whole response with a declared length.
std::string HttpResponse(int status, std::string_view body, bool keepAlive,
                         std::string_view contentType = "application/json");

std::string_view ReasonPhrase(int status);

}  // namespace stakeboard::sim
