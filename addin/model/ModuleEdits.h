// The line edits that turn one module text into another, as a code module
// carries them out.
#pragma once

#include <string>
#include <vector>

// A stretch where the texts differ: lines of `before` that give way to
// lines of `after` (either count may be 0), 0-based.
struct ChangedRegion {
    size_t beforeStart, beforeCount, afterStart, afterCount;
};
// The regions, top to bottom; neighbouring changed lines make one region.
std::vector<ChangedRegion> ChangedRegions(const std::vector<std::wstring>& before,
                                          const std::vector<std::wstring>& after);

// One call of the code module.
struct ModuleEdit {
    enum Kind { Replace, Insert, Delete } kind;
    long line;          // 1-based, in the module as it stands when this edit runs
    long count;         // Delete: how many lines
    std::wstring text;  // Replace: the new line; Insert: the lines, CR LF between
};

// The edits, top to bottom: each region where the texts differ in at most
// two calls (one line replaced in place; lines inserted; lines deleted; or
// the new lines inserted and then the old ones deleted, so that no text is
// gone before its replacement is in). Lines both texts keep are never
// touched.
std::vector<ModuleEdit> ModuleEdits(const std::vector<std::wstring>& before, const std::vector<std::wstring>& after);
