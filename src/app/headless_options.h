#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

// The command line of the headless exporter (`stakeboard --headless ...`): the console's poller and /metrics
// page without a window, one instance per site or per shard of a fleet, scraped by Prometheus. The console
// itself takes no options; main reads these only when "--headless" is among its arguments.
namespace stakeboard::app {

struct HeadlessOptions {
    bool help = false;
    std::string configFile;           // "" for the console's own configure.yaml
    std::vector<std::string> groups;  // empty for every peer of the file
    std::string listenHost = "127.0.0.1";
    int listenPort = 6061;
    std::string bearerTokenFile;  // "" for none
    std::string dataDir;          // "" for the data folder (store/store_files.h: DefaultDataDirectory)
};

// The text of --help.
std::string HeadlessUsage();

// Reads the arguments after the program's name: --headless, --help, --config FILE, --groups A,B,
// --listen HOST:PORT (an IPv4 address), --bearer-token-file FILE and --data-dir DIR, each value either the next
// argument or after "=". Refused, with a text naming the option: an unknown option, a missing or empty value, an option
// given twice, an empty group name in the list, a listen address that is no IPv4 address and port from 1 to
// 65535, and a listen address outside loopback without a token file (anyone who can reach it could read
// the fleet's names and heights).
Result<HeadlessOptions> ParseHeadlessOptions(const std::vector<std::string_view>& args);

// True for an address of 127.0.0.0/8, which only this machine can reach.
bool IsLoopbackAddress(std::string_view host);

// The token in `path`: its content without surrounding blanks and line ends (as Prometheus reads its
// credentials_file). Refused: a file that cannot be read, that group or others may access (any of the
// mode bits 077, as ssh refuses a private key), is empty, is over 4 KiB, holds a control character or a
// blank inside the token, or a token under 16 bytes. The text of a refusal names the file, never its content.
Result<std::string> ReadBearerToken(const std::string& path);

}  // namespace stakeboard::app
