#pragma once

#include <string>
#include <vector>

class QDialog;
class QWidget;

// The node page's export: the listed or the selected nodes, as a CSV table or a configuration file, passwords
// only when "包含密码" is ticked — the dialog then says the file is created owner-only (0600). The file is
// written on the save queue; the outcome is shown in an information dialog.
namespace stakeboard::ui::peerui {

inline constexpr const char* ExportPathEntry = "exportPath";
inline constexpr const char* ExportPasswords = "exportPasswords";
inline constexpr const char* ExportSelectedOnly = "exportSelected";
inline constexpr const char* ExportYaml = "exportYaml";
inline constexpr const char* ExportConfirm = "exportConfirm";
inline constexpr const char* ExportModeNote = "exportModeNote";

// Opens the dialog over `window` (object name "exportDialog") for the peers under `listed` and, when any,
// those under `selected`.
QDialog* showExportDialog(QWidget* window, std::vector<std::string> listed, std::vector<std::string> selected);

}  // namespace stakeboard::ui::peerui
