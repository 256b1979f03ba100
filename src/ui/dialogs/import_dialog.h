#pragma once

#include <functional>

class QDialog;
class QObject;
class QWidget;

// The node page's import: a file (a CSV table or another configure.yaml), a preview of every row's verdict
// before anything is written (new, duplicate of a node already there, or refused with the add form's reason),
// the choice of what duplicates do and whether the imported nodes start switched on, then one save for all.
// Reading and judging run in the background; the import on the save queue. Cancelled, nothing is written.
namespace stakeboard::ui::peerui {

// Object names, for tests and accessibility.
inline constexpr const char* ImportPathEntry = "importPath";
inline constexpr const char* ImportPreviewTable = "importPreview";
inline constexpr const char* ImportUpdateDuplicates = "importUpdateDuplicates";
inline constexpr const char* ImportSwitchOn = "importSwitchOn";
inline constexpr const char* ImportConfirm = "importConfirm";
inline constexpr const char* ImportSummary = "importSummary";

// Opens the dialog over `window` (object name "importDialog"); `done` runs after an import was saved or
// failed, while `receiver` lives.
QDialog* showImportDialog(QWidget* window, QObject* receiver, std::function<void()> done);

}  // namespace stakeboard::ui::peerui
