#pragma once

#include <functional>
#include <string>

#include "core/error.h"
#include "core/records.h"

namespace stakeboard::ui {

// The console's own settings in the registry as the window reads and changes them: the statistics server's
// address and the chain-wide figures it reports. Holds nothing itself; each call takes the registry lock
// for a short copy. GUI thread.
class SettingsModel {
public:
    // The statistics server's address as stored ("" when none).
    std::string statisticsEndpoint() const;
    // A copy of the chain-wide figures the statistics poller last stored.
    L1Data chainFigures() const;

    // Makes `endpoint` the statistics server's address at once (the figures' record keeps its values), then
    // saves on the save queue (ServerUpdate: an address the file could not load again is refused there).
    // `done` gets the save's result on the GUI thread, whatever has closed meanwhile (the result of a change
    // is never dropped).
    void setStatisticsEndpoint(const std::string& endpoint, std::function<void(const Status&)> done) const;
};

}  // namespace stakeboard::ui
