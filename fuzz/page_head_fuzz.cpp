// A request head sent to the diagnostics port, read as the listener reads it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/page_listener.h"
#include "fuzz_check.h"

// ParsePageHead takes the raw bytes, terminated or not; what the request holds is checked only on
// 200.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view head(reinterpret_cast<const char*>(data), size);
    stakeboard::app::PageRequest request;
    const int status = stakeboard::app::ParsePageHead(head, request);
    FUZZ_CHECK(status == 200 || status == 400, "a head makes a request or is a bad request");
    if (status == 200) {
        FUZZ_CHECK(request.path.starts_with('/'), "a path starts at the root");
        FUZZ_CHECK(request.path.find('?') == std::string::npos, "the query is not part of the path");
        // The length 5 is spelled out because the set begins with a NUL: a view built from the
        // bare literal would be empty, match nothing and let every path pass.
        FUZZ_CHECK(request.path.find_first_of(std::string_view("\0\r\n\x1b\x7f", 5)) == std::string::npos,
                   "a path holds no control character");
        FUZZ_CHECK(request.host.find_first_of(std::string_view("\0\r\n\x1b\x7f", 5)) == std::string::npos,
                   "a host holds no control character");
        // Path and host are both drawn from the head, so their sizes together cannot exceed its
        // own.
        FUZZ_CHECK(request.path.size() + request.host.size() <= head.size(), "nothing is made up");
    }
    return 0;
}
