// stakeboard-sim: a simulated Vorn network for demos, end-to-end tests and benchmarks.
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "options.h"
#include "profile_writer.h"
#include "simulator.h"

int main(int argc, char** argv) {
    using namespace stakeboard::sim;
    const std::vector<std::string> args(argv + 1, argv + argc);
    auto options = ParseOptions(args);
    if (!options) {
        std::fprintf(stderr, "stakeboard-sim: %s\n", options.error().message.c_str());
        return 2;
    }
    if (options->help) {
        std::fputs(HelpText().c_str(), stdout);
        return 0;
    }

    // The I/O threads inherit this mask, so only the main thread takes the stop signals.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    // The profile is in place before any node answers, so a console started right after finds it.
    if (!options->profileDir.empty()) {
        auto path = WriteProfile(*options);
        if (!path) {
            std::fprintf(stderr, "stakeboard-sim: cannot write the console profile: %s\n",
                         path.error().message.c_str());
            return 1;
        }
        std::printf("console profile: %s (run the console with XDG_CONFIG_HOME=%s)\n", path->c_str(),
                    options->profileDir.c_str());
    }

    Simulator simulator(*options);
    if (auto started = simulator.Start(); !started) {
        std::fprintf(stderr, "stakeboard-sim: %s\n", started.error().message.c_str());
        return 1;
    }
    std::printf("stakeboard-sim: %zu nodes on 127.0.0.1:%u-%zu, statistics on 127.0.0.1:%u", options->nodes,
                options->basePort, options->basePort + options->nodes - 1, options->statsPort);
    if (options->controlPort != 0) {
        std::printf(", control on 127.0.0.1:%u", options->controlPort);
    }
    std::printf(", height %llu\n", static_cast<unsigned long long>(simulator.chain().Height()));
    std::fflush(stdout);

    int received = 0;
    sigwait(&stopSignals, &received);
    simulator.Stop();
    return 0;
}
