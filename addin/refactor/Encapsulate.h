// Turning a module's fields into properties, worked out on the module's
// text alone: the command reads the module and hands the new text over.
#pragma once

#include "model/ModuleModel.h"
#include "modStatements.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

// The active module's kind and the project's other modules, as the host
// shows them.
struct ModuleContext {
    long kind = kClassModule;
    std::vector<ProjectModule> others;
};

// Whether a module of this kind may declare events, raise them and have
// Friend procedures: a standard module may not.
bool AllowsEventsAndFriend(long moduleKind);
// What the commands say when they leave those out.
inline constexpr wchar_t kStylesLeftOut[] =
    L"A standard module can have no events and no Friend procedures: the Changed events were left out and the "
    L"setters are Public.";

struct EncapsulateRequest {
    std::vector<std::wstring> lines;   // the module, a line each
    long firstLine = 0, lastLine = 0;  // the selection, 1-based; 0: the whole declarations section
    // The selection's columns on its first and last line, 1-based, the last
    // one exclusive; 0: from the start, to the end of the line.
    long firstColumn = 0, lastColumn = 0;
    long moduleKind = kClassModule;
    std::vector<ProjectModule> otherModules;
    std::wstring sModuleName;
    std::wstring sMemberPrefix;
    // The window's options; bDeclaration does not count here (the field is
    // the member), and a Private Type is named after the module.
    StatementOptions options;
    // What a type holds, from the stored type list.
    std::function<AsTypeKind(const std::wstring& sAsType)> kindOf;
    // Fields the user left out (lower case): they stay fields, unmentioned.
    std::set<std::wstring> leaveOut;
    // What the module and the project say that no choice of fields changes,
    // read by the first run and kept for the next runs of the same request
    // (the preview runs it again for each field left out).
    mutable std::shared_ptr<const struct EncapsulateAnalysis> analysis;
};

struct EncapsulateResult {
    std::vector<std::wstring> after;   // the module afterwards
    std::vector<std::wstring> done;    // the fields made properties, by their old names
    std::vector<std::wstring> skipped; // "<field>: <why>"
    bool bStylesLeftOut = false;       // Changed events or Friend setters asked for where the module allows none
    long firstNewProcedure = 0;        // its line in after; 0 when none
};
EncapsulateResult EncapsulateFields(const EncapsulateRequest& request);
