/*
 * Builds what the preview shows for a command's plan, from the plan's module texts alone.
 * ChangedRegions gives the stretches where a module's before and after differ, and SlideDown moves
 * pure insertions and pure removals as low as they can go. PreviewLines then writes the notes for
 * what was left out, a heading for each changed or added module, and each stretch with its kept
 * context lines, gap notes and removed-then-added lines. Empty, LeftOut and Distinct are small
 * helpers that the commands' preview subjects use.
 */
#include "refactor/Preview.h"

#include "model/ModuleEdits.h"

#include <algorithm>

using Line = forms::LinesView::Line;
using forms::LinesView;

bool CommandPlan::Empty() const {
    // A plan with no modules, or whose modules are all unchanged and none added, counts as empty.
    for (const PlannedModule& module : modules)
        if (module.added || module.before != module.after) return false;
    return true;
}

std::set<std::wstring> LeftOut(const std::vector<std::wstring>& units, const std::vector<bool>& ticked) {
    std::set<std::wstring> left;
    // Stops at the shorter vector, so an empty ticked list leaves nothing out; units are
    // lower-cased to match a request's lower-case leaveOut set.
    for (size_t k = 0; k < ticked.size() && k < units.size(); ++k)
        if (!ticked[k]) left.insert(forms::LCase(units[k]));
    return left;
}

std::vector<std::wstring> Distinct(const std::vector<std::wstring>& names) {
    std::vector<std::wstring> once;
    for (const std::wstring& name : names)
        if (std::find(once.begin(), once.end(), name) == once.end()) once.push_back(name);
    return once;
}

namespace {

// Turns a 0-based index into the 1-based number the user sees.
std::wstring LineNumber(size_t line) { return std::to_wstring(line + 1); }

// Lines only added (or only removed) whose last line is the same as the
// kept line after them can as well stand one line lower; a reader expects
// them after what they follow ("End Function", then the new procedure), so
// they go as low as the next change allows.
void SlideDown(std::vector<ChangedRegion>& regions, const std::vector<std::wstring>& before,
               const std::vector<std::wstring>& after) {
    for (size_t k = 0; k < regions.size(); ++k) {
        ChangedRegion& r = regions[k];
        size_t beforeLimit = k + 1 < regions.size() ? regions[k + 1].beforeStart : before.size();
        // Shifting keeps the inserted text the same, because its first line equals the line after
        // it. For example, with before [X, End Sub, Y] and after [X, End Sub, P, End Sub, Y], an
        // insertion of [End Sub, P] at after index 1 slides to [P, End Sub] at index 2. It stops
        // there because P differs from Y.
        if (r.beforeCount == 0 && r.afterCount > 0)
            while (r.beforeStart < beforeLimit && r.afterStart + r.afterCount < after.size() &&
                   after[r.afterStart] == after[r.afterStart + r.afterCount]) {
                ++r.beforeStart;
                ++r.afterStart;
            }
        // A removal slides the same way within before; beforeLimit stops either kind of stretch
        // from running into the next region.
        if (r.afterCount == 0 && r.beforeCount > 0)
            while (r.beforeStart + r.beforeCount < beforeLimit &&
                   before[r.beforeStart] == before[r.beforeStart + r.beforeCount]) {
                ++r.beforeStart;
                ++r.afterStart;
            }
    }
}

}  // namespace

std::vector<Line> PreviewLines(const CommandPlan& plan, size_t context) {
    std::vector<Line> out;
    for (const std::wstring& left : plan.leftOut) out.push_back({LinesView::Note, L"Left as it is: " + left});
    if (!plan.note.empty()) out.push_back({LinesView::Note, plan.note});
    for (const PlannedModule& module : plan.modules) {
        if (module.added) {
            out.push_back({LinesView::Heading, module.name + L" (a new module)"});
            for (const std::wstring& text : module.after) out.push_back({LinesView::Added, text});
            continue;
        }
        std::vector<ChangedRegion> regions = ChangedRegions(module.before, module.after);
        if (regions.empty()) continue;
        SlideDown(regions, module.before, module.after);
        out.push_back({LinesView::Heading, module.name});
        // Each stretch with its context; stretches whose contexts meet are
        // shown as one.
        size_t shownUntil = 0;  // the first line of `before` not yet shown
        for (size_t k = 0; k < regions.size(); ++k) {
            const ChangedRegion& r = regions[k];
            // Leading context starts up to `context` lines earlier, but never before what the
            // previous stretch's trailing context already showed.
            size_t from = r.beforeStart > context ? r.beforeStart - context : 0;
            if (from < shownUntil) from = shownUntil;
            if (from > shownUntil || (k == 0 && from > 0))
                out.push_back({LinesView::Note, L"\u2026 line " + LineNumber(from)});
            for (size_t i = from; i < r.beforeStart; ++i) out.push_back({LinesView::Kept, module.before[i]});
            for (size_t i = 0; i < r.beforeCount; ++i)
                out.push_back({LinesView::Removed, module.before[r.beforeStart + i]});
            for (size_t i = 0; i < r.afterCount; ++i)
                out.push_back({LinesView::Added, module.after[r.afterStart + i]});
            size_t end = r.beforeStart + r.beforeCount;
            size_t until = std::min(module.before.size(), end + context);
            // Trailing context stops at the next stretch's start, so that stretch's leading
            // context continues from shownUntil without repeating lines.
            if (k + 1 < regions.size()) until = std::min(until, regions[k + 1].beforeStart);
            for (size_t i = end; i < until; ++i) out.push_back({LinesView::Kept, module.before[i]});
            shownUntil = until;
        }
    }
    return out;
}
