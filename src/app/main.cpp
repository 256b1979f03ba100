#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QStandardPaths>
#include <QString>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/app_metadata.h"
#include "app/core_dumps.h"
#include "app/diagnostics_server.h"
#include "app/file_commands.h"
#include "app/headless.h"
#include "app/history_wiring.h"
#include "app/keyring_watch.h"
#include "app/signal_watcher.h"
#include "core/log_line.h"
#include "core/keyring_passwords.h"
#include "core/open_files.h"
#include "core/secret_service.h"
#include "core/registry.h"
#include "core/utils/file_lock.h"
#include "poll/stats_poller.h"
#include "poll/status_poller.h"
#include "ui/models/history_store.h"
#include "ui/ui.h"

namespace {

using namespace stakeboard;

// A start-up failure: one dated line on standard error and status 1, from whichever thread meets it.
[[noreturn]] void exitWithLogLine(std::string_view text) {
    const std::string line = FormatLogLine(text);
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
    std::_Exit(1);
}

QString toQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// $XDG_CONFIG_HOME/network.vorn.stakeboard (by default ~/.config/network.vorn.stakeboard).
QString storageDirectory() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(toQString(app::Identifier));
}

// PeerRecordFile ("configure.yaml") joined into the storage directory. Needs no toolkit application.
std::string storedRecordFile() {
    return QDir::cleanPath(QDir(storageDirectory()).filePath(QString::fromStdString(PeerRecordFile))).toStdString();
}

}  // namespace

int main(int argc, char** argv) {
    // Each switched-on peer keeps a connection open: a login's soft limit of 1,024 is too few for a fleet.
    RaiseOpenFileLimit();
    if (Status noDumps = app::DisableCoreDumps(); !noDumps) {
        const std::string line = FormatLogLine(noDumps.error().message);
        [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
    }
    // Before any thread exists, so that every thread inherits the mask and only the watcher sees them.
    app::BlockTerminationSignals();
    // A file size limit (RLIMIT_FSIZE) is met by the lasting store as a full disk, never as the process's end.
    std::signal(SIGXFSZ, SIG_IGN);

    // The headless exporter needs no display: it never creates the toolkit application. Without
    // "--headless" the console ignores its command line, as it always has (a launcher may pass anything).
    const std::vector<std::string_view> args(argv + std::min(argc, 1), argv + argc);
    if (std::ranges::find(args, std::string_view("--headless")) != args.end()) {
        return app::RunHeadless(args, storedRecordFile());
    }
    // Import and export for scripts: no window either.
    if (app::WantsFileCommand(args)) {
        return app::RunFileCommand(args, storedRecordFile());
    }

    // From here a signal ends the console, even while it reads a file that takes long or never comes.
    std::stop_source context;
    app::SignalWatcher watcher(context, app::SignalWatcher::EarlySignal::EndProcessUntilRunning);

    app::DiagnosticsServer diagnostics;
    if (Status listening = diagnostics.Listen(app::DiagnosticsHost, app::DiagnosticsPort); !listening) {
        exitWithLogLine(listening.error().message);
    }
    diagnostics.Start([](const std::string& text) { exitWithLogLine(text); });

    QApplication::setApplicationName(toQString(app::Name));
    QApplication::setApplicationVersion(toQString(app::Version));
    QGuiApplication::setDesktopFileName(toQString(app::Identifier));
    // The console takes no command-line options: the toolkit sees the program name alone.
    int qtArgc = argc > 0 ? 1 : 0;
    QApplication application(qtArgc, argv);
    application.setWindowIcon(QIcon(toQString(app::IconResource)));

    PeerRecordFile = storedRecordFile();
    // Held while the console runs, so that `stakeboard --import` refuses to write under it (and a console
    // started during an import refuses to start); the kernel lets go of it however the process ends.
    Result<utils::DirectoryLock> configLock = utils::DirectoryLock::Take(storageDirectory().toStdString());
    if (!configLock) {
        exitWithLogLine(configLock.error().message);
    }
    if (Status loaded = LoadNodeManagement(); !loaded) {
        exitWithLogLine(loaded.error().message);
    }

    // The desktop's keyring: the menu's moves and the dialogs use it; references of the file are read from it in the
    // background, those peers not polled until it gives their passwords.
    SecretServiceStore keyring;
    InstallSecretStore(&keyring);
    // The lasting store: never a reason not to start (a fault is a line and the window's mark).
    store::StoreOptions storeOptions;
    storeOptions.fileName = app::ConsoleStoreFile;
    app::HistoryWiring history(std::move(storeOptions));
    ui::SetHistoryStore(&history.store());

    watcher.Running();
    const std::stop_token token = context.get_token();
    std::thread statisticsPoller([token] { allnetwork::Run(token); });
    std::thread statusPoller([token] { peer::Run(token); });
    std::thread keyringWatch([token, &keyring] { app::WatchKeyring(token, keyring, app::KeyringRetry); });

    ui::Run(token, application);

    // The window has closed: the background tasks end at their next wait.
    context.request_stop();
    keyringWatch.join();
    statusPoller.join();
    statisticsPoller.join();
    ui::SetHistoryStore(nullptr);
    return 0;
}
