// What a module command will do, before it does it: its plan module by
// module, the units the user may leave out (a field, a member, a property),
// and the listing the preview shows. Plain text in, no host and no COM.
#pragma once

#include "Forms.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

// A module as the command read it and as it is to become; an added module
// has no text before.
struct PlannedModule {
    std::wstring name;
    std::vector<std::wstring> before, after;
    bool added = false;
};

struct CommandPlan {
    std::vector<PlannedModule> modules;
    // What the command leaves as it is, each with the reason ("Total: why").
    std::vector<std::wstring> leftOut;
    // A sentence the command would say beside its change, or "".
    std::wstring note;
    bool Empty() const;
};

// A command's units and how its plan follows from those ticked.
struct PreviewSubject {
    std::wstring command;             // the command's name, without its access key
    std::wstring unitKind;            // what a unit is, plural: "Fields", "Members", "Properties"
    std::vector<std::wstring> units;  // in the module's order
    std::function<CommandPlan(const std::vector<bool>& ticked)> plan;
    // The plan with the units ticked at first, as the command first worked
    // it out: shown first, and carried out at once without a preview.
    CommandPlan everything;
    // Which units are ticked at first; empty: all of them.
    std::vector<bool> ticked;
};

// The units left unticked, in lower case: what a command's request leaves out.
std::set<std::wstring> LeftOut(const std::vector<std::wstring>& units, const std::vector<bool>& ticked);
// The names once each, in their first order: a property's Get, Let and Set
// are one unit.
std::vector<std::wstring> Distinct(const std::vector<std::wstring>& names);

// The subject of a command whose plan follows from running it again on its
// request with the unticked units left out (request.leaveOut). `result`
// holds the last run's result, as the command worked it out first; planOf
// reads the plan from it.
template <class Request, class Result, class Run>
PreviewSubject RerunSubject(std::wstring command, std::wstring unitKind, std::vector<std::wstring> units,
                            Request& request, Result& result, Run run, std::function<CommandPlan()> planOf) {
    PreviewSubject subject{std::move(command), std::move(unitKind), std::move(units), {}, planOf(), {}};
    subject.plan = [&request, &result, run, planOf, names = subject.units](const std::vector<bool>& ticked) {
        request.leaveOut = LeftOut(names, ticked);
        result = run(request);
        return planOf();
    };
    return subject;
}

// The listing of a plan: for each module its name, then each changed
// stretch with up to `context` kept lines around it, the stretches apart
// joined by a gap line; an added module whole. What is left out comes
// first, as notes.
std::vector<forms::LinesView::Line> PreviewLines(const CommandPlan& plan, size_t context = 3);
