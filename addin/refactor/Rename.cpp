/*
 * Renames the declaration named at a cursor and keeps every use meaning what it meant. The
 * constructor binds only the cursor's word, finds its declaration and sets a refusal when it
 * cannot be renamed. Take checks the typed name, splits a handler's or implementation's two-part
 * name, and calls Work. Work binds the project again, collects the certain edits, applies them to
 * a copy, binds that copy, and refuses when any use would change meaning; it then adds late-bound
 * uses and words in comments and strings as optional units. Plan and LateBoundLeft read the ticks
 * that Units, FirstTicked and Plan share: index 0 for the certain edits, then k + 1 for
 * optional_[k].
 */
#include "refactor/Rename.h"

#include "refactor/References.h"

#include "Forms.h"
#include "modQuillora.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

using model::Binding;
using model::Declaration;
using model::Reference;

namespace {

// Every name comparison in this file goes through this, so names match regardless of case.
std::wstring Lower(const std::wstring& text) { return forms::LCase(text); }

// Handlers whose names the host gives: renaming them (or naming another
// procedure so) changes what the host calls.
bool HostHandlerName(const std::wstring& lower) {
    // rfind with position 0 matches only at the start, so this is a prefix test. The caller passes
    // the name already lowered, so "UserForm_Initialize" matches "userform_".
    for (const wchar_t* prefix : {L"class_", L"userform_", L"workbook_", L"worksheet_", L"document_", L"form_",
                                  L"mdiform_", L"usercontrol_", L"userdocument_", L"propertypage_", L"chart_"})
        if (lower.rfind(prefix, 0) == 0) return true;
    return false;
}

// These are the kinds that share one module-wide scope. Work uses it for the duplicate check, and
// for searching every module when the declaration is public.
bool ModuleScope(Declaration::Kind kind) {
    switch (kind) {
    case Declaration::Variable:
    case Declaration::Constant:
    case Declaration::Procedure:
    case Declaration::Property:
    case Declaration::Event:
    case Declaration::Type:
    case Declaration::Enum:
    case Declaration::EnumMember: return true;
    default: return false;
    }
}

// A place as a key: module, line, column.
struct Place {
    // The ordering is module, then line, then column. std::map keys built from it therefore hand
    // back edits and uses in text order.
    size_t module, line, column;
    bool operator<(const Place& o) const {
        return module != o.module ? module < o.module : line != o.line ? line < o.line : column < o.column;
    }
    bool operator==(const Place& o) const { return module == o.module && line == o.line && column == o.column; }
};

// Whole-word places of a name in a line's comment and strings.
void WordsInText(const std::wstring& line, const std::wstring& lower, std::vector<std::pair<size_t, bool>>& found) {
    // Indexes into code are used as indexes into line, so code is taken as a prefix of line;
    // whatever follows it is scanned as comment.
    std::wstring code = model::CodeOf(line);
    auto scan = [&](size_t from, size_t to, bool comment) {
        std::wstring piece = Lower(line.substr(from, to - from));
        // Each hit counts only if neither neighbour is an identifier character. Seeking "area" in
        // "Area2 area" rejects column 0, which is followed by '2', and keeps column 6.
        for (size_t at = piece.find(lower); at != std::wstring::npos; at = piece.find(lower, at + 1)) {
            size_t start = from + at, end = start + lower.size();
            bool before = start > 0 && model::IsIdentChar(line[start - 1]);
            bool after = end < line.size() && model::IsIdentChar(line[end]);
            if (!before && !after) found.push_back({start, comment});
        }
    };
    // Strings of the code.
    for (size_t k = 0; k < code.size(); ++k) {
        if (code[k] != L'"') continue;
        size_t end = k + 1;
        // A doubled quote is an escaped quote and is stepped over two at a time. For "a""b"
        // starting at k = 0, end goes 1, 2, 4, 5 and stops at the lone closing quote, so the scan
        // covers a""b. An unclosed string runs to the code's end.
        while (end < code.size() && !(code[end] == L'"' && (end + 1 >= code.size() || code[end + 1] != L'"')))
            end += code[end] == L'"' ? 2 : 1;
        scan(k + 1, std::min(end, code.size()), false);
        // The loop's ++k then moves past the closing quote, so the next string starts fresh.
        k = end;
    }
    if (code.size() < line.size()) scan(code.size(), line.size(), true);
}

// The procedures whose names are made with the declaration's (IShape_Area
// of IShape's Area, btn_Click of btn's Click), each with its new name.
std::vector<std::pair<int, std::wstring>> NamesMadeWith(const Binding& b, int declaration, const std::wstring& newName) {
    std::vector<std::pair<int, std::wstring>> made;
    const auto& decls = b.Declarations();
    for (const Reference* r : b.ReferencesTo(declaration)) {
        if (!r->part) continue;
        for (size_t k = 0; k < decls.size(); ++k) {
            const Declaration& p = decls[k];
            if (p.kind != Declaration::Procedure || p.module != r->module || p.line != r->line || !p.positioned ||
                r->column < p.column || r->column >= p.column + p.name.size())
                continue;
            std::wstring whole = p.name;
            whole.replace(r->column - p.column, r->length, newName);
            made.push_back({int(k), whole});
        }
    }
    return made;
}

}  // namespace

Renaming::Renaming(const std::vector<ProjectModule>& project, size_t module, size_t line, size_t column)
    : project_(project) {
    // Only the uses of the word at the cursor are bound, until the new name
    // is known.
    std::wstring word = line < project[module].lines.size() ? CodeWordAt(project[module].lines[line], column) : L"";
    // Binding only this lowered word keeps the first bind cheap. Work binds again once the new
    // name is known.
    binding_ = std::make_unique<Binding>(project, std::vector<std::wstring>{Lower(word)});
    const Reference* at = word.empty() ? nullptr : binding_->ReferenceAt(module, line, column);
    if (!at) {
        refusal_ = word.empty() ? L"There is no name at the cursor. Put the cursor into a name (or right after it), "
                                  L"then choose Rename again."
                                : word + L" is not declared in this project (it is a name of Visual Basic, the host "
                                         L"or a library), so it cannot be renamed here.";
        return;
    }
    // The text as written at this use, cased as in the code, for the refusal messages.
    std::wstring written = project[module].lines[line].substr(at->column, at->length);
    if (at->ambiguous) {
        refusal_ = written + L" is declared in more than one module of the project, so Visual Basic cannot tell "
                             L"which one is meant here (\"Ambiguous name detected\"). Put the module's name before "
                             L"it, or rename it where it is declared.";
        return;
    }
    if (at->lateBound) {
        refusal_ = written + L" is reached here through Object or Variant: nothing says which class's member it "
                             L"is. Rename the member where it is declared; this use is offered there.";
        return;
    }
    if (at->declaration < 0) {
        refusal_ = written + L" is not declared in this project (it is a name of Visual Basic, the host or a "
                             L"library), so it cannot be renamed here.";
        return;
    }
    declaration_ = at->declaration;
    const Declaration& d = binding_->Declarations()[size_t(declaration_)];
    offered_ = d.name;
    if (d.kind == Declaration::Procedure) {
        // A handler or an implementation: its name is made of two.
        bool linked = false;
        // A partial use inside the procedure's own name on its declaration line means the name is
        // built from another declaration's name, as btn_Click is built from btn and Click.
        for (const Reference& r : binding_->References())
            if (r.part && r.module == d.module && r.line == d.line && r.column >= d.column &&
                r.column < d.column + d.name.size())
                linked = true;
        if (linked) {
            handler_ = declaration_;
        } else if (HostHandlerName(Lower(d.name))) {
            refusal_ = d.name + L" is a handler whose name the host gives; renaming it would stop the host from "
                                L"calling it.";
        }
    }
}

std::wstring Renaming::Where(size_t module, size_t line) const {
    return project_[module].name + L", line " + std::to_wstring(line + 1);
}

std::wstring Renaming::Take(const std::wstring& typed) {
    std::wstring name = forms::Trim(typed);
    if (name.empty()) return L"Type the new name.";
    std::wstring fault = IdentifierFault(name);
    // IdentifierFault returns a phrase completing "The name X ...", or "" when the name is
    // acceptable.
    if (!fault.empty()) return L"The name " + name + L" " + fault + L".";
    // Names that differ only in case are refused, since the text would change but not the name.
    if (Lower(name) == Lower(offered_))
        return name == offered_ ? L"That is the name it has. Type another name."
                                : L"Only the case would change, and Visual Basic shows every use of a name in the "
                                  L"case of its latest declaration: type another name.";
    if (handler_ >= 0) {
        // The part of a handler's or an implementation's name that changes
        // says what is renamed: the prefix (the variable or the interface)
        // or what follows the underscore (the event or the member).
        size_t bar = offered_.find(L'_'), newBar = name.find(L'_');
        // Splits at the first underscore: prefix is the variable or interface, suffix the event or
        // member.
        std::wstring prefix = Lower(offered_.substr(0, bar)), suffix = Lower(offered_.substr(bar + 1));
        int prefixDecl = -1, suffixDecl = -1;
        const Declaration& d = binding_->Declarations()[size_t(handler_)];
        // Among the partial uses on the handler's line, the one at the name's own column names the
        // prefix's declaration. Any other names the suffix's; the last one found wins.
        for (const Reference& r : binding_->References())
            if (r.part && r.module == d.module && r.line == d.line) {
                if (r.column == d.column) prefixDecl = r.declaration;
                else suffixDecl = r.declaration;
            }
        // If the prefix is kept, the suffix's declaration is renamed. Offered btn_Click and typed
        // btn_Press renames the Click event to Press.
        if (newBar != std::wstring::npos && Lower(name.substr(0, newBar)) == prefix && suffixDecl >= 0) {
            declaration_ = suffixDecl;
            return Work(name.substr(newBar + 1));
        }
        size_t lastBar = name.rfind(L'_');
        // Otherwise the part after the last underscore is compared. Typed cmd_Click keeps click,
        // so btn is renamed to cmd.
        if (lastBar != std::wstring::npos && Lower(name.substr(lastBar + 1)) == suffix && prefixDecl >= 0) {
            declaration_ = prefixDecl;
            return Work(name.substr(0, lastBar));
        }
        return L"The name of " + offered_ + L" is made of two: " + offered_.substr(0, bar) + L" and " +
               offered_.substr(bar + 1) + L". Keep one of them and change the other (such as " +
               offered_.substr(0, bar) + L"_NewName), and both are renamed everywhere.";
    }
    return Work(name);
}

std::vector<std::wstring> Renaming::Apply(size_t module, const std::vector<Edit>& edits) const {
    // Works on a copy, so project_ itself is never edited.
    std::vector<std::wstring> lines = project_[module].lines;
    std::vector<const Edit*> mine;
    for (const Edit& e : edits)
        if (e.module == module) mine.push_back(&e);
    // From the end of each line, so that the columns before stay true.
    std::sort(mine.begin(), mine.end(), [](const Edit* a, const Edit* b) {
        // Lines go in ascending order and columns in descending order within a line. With edits at
        // columns 4 and 20, the one at 20 is applied first, so column 4 still points where it did.
        return a->line != b->line ? a->line < b->line : a->column > b->column;
    });
    for (const Edit* e : mine) lines[e->line].replace(e->column, e->length, e->text);
    return lines;
}

std::wstring Renaming::Work(const std::wstring& newName) {
    std::wstring lower = Lower(newName);
    // Bound again for both names: a use of either may change its meaning.
    // A module's, Type's or Enum's name decides what other names mean
    // through the types declared with it: then every use is bound.
    const Declaration::Kind kind = binding_->Declarations()[size_t(declaration_)].kind;
    // Both the old and the new name are bound, plus each derived procedure's old and new name.
    // Renaming Click to Press with btn_Click gives click, press, btn_click, btn_press.
    std::vector<std::wstring> focus = {Lower(binding_->Declarations()[size_t(declaration_)].name), lower};
    for (const auto& derived : NamesMadeWith(*binding_, declaration_, newName)) {
        focus.push_back(Lower(binding_->Declarations()[size_t(derived.first)].name));
        focus.push_back(Lower(derived.second));
    }
    bool whole = kind == Declaration::Module || kind == Declaration::Type || kind == Declaration::Enum;
    if (whole)
        binding_ = std::make_unique<Binding>(project_);
    else
        binding_ = std::make_unique<Binding>(project_, focus);
    const Binding& b = *binding_;
    const auto& decls = b.Declarations();
    const Declaration& target = decls[size_t(declaration_)];
    // State from an earlier Take is cleared before any check. A refused name therefore leaves no
    // units, no edits and no module rename.
    newName_ = newName;
    certain_.clear();
    optional_.clear();
    lateBound_.clear();
    units_.clear();
    members_.clear();
    renamedModule_ = -1;

    // What Visual Basic refuses outright.
    if (target.kind == Declaration::Event && newName.find(L'_') != std::wstring::npos)
        return L"An event's name may not hold \"_\": " + newName + L" cannot name the event " + target.name + L".";
    if (target.kind == Declaration::Module) {
        for (const ProjectModule& m : project_)
            if (Lower(m.name) == lower) return L"The project has a module named " + m.name + L" already.";
        // A module name must not equal any project module's name, and may not exceed 31
        // characters.
        if (newName.size() > 31) return L"A module's name may be 31 characters long at most.";
    }
    if (target.kind == Declaration::Procedure && HostHandlerName(lower))
        return newName + L" is the name of a handler the host calls; a procedure of that name would be called by "
                         L"the host.";
    // Another declaration with the new name clashes only in the same scope. For module-scope kinds
    // that means the same module; for type members, the same parent; for parameters and locals,
    // the same procedure and owner; for labels, the same procedure.
    for (size_t k = 0; k < decls.size(); ++k) {
        const Declaration& other = decls[k];
        if (int(k) == declaration_ || Lower(other.name) != lower) continue;
        bool same = false;
        if (ModuleScope(target.kind) && ModuleScope(other.kind) && other.module == target.module) same = true;
        if (target.kind == Declaration::TypeMember && other.parent == target.parent) same = true;
        if ((target.kind == Declaration::Parameter || target.kind == Declaration::Local) &&
            (other.kind == Declaration::Parameter || other.kind == Declaration::Local) && other.module == target.module &&
            other.procedure == target.procedure && other.owner == target.owner)
            same = true;
        if (target.kind == Declaration::Label && other.kind == Declaration::Label && other.module == target.module &&
            other.procedure == target.procedure)
            same = true;
        if (same)
            return Where(other.module, other.line) + L" declares " + other.name + L" in the same scope already " +
                   L"(\"Duplicate declaration in current scope\").";
    }
    // A Public procedure, property, variable or constant of a standard module may not take the
    // name of any project module.
    bool standard = project_[target.module].kind == kStandardModule;
    if (standard && target.isPublic &&
        (target.kind == Declaration::Procedure || target.kind == Declaration::Property ||
         target.kind == Declaration::Variable || target.kind == Declaration::Constant))
        for (const ProjectModule& m : project_)
            if (Lower(m.name) == lower)
                return L"The project has a module named " + m.name + L": a Public " + newName +
                       L" of a standard module would need its module's name before it everywhere else.";

    // What is renamed: the declaration, the parameters of the other
    // accessors of a property, and the procedures whose names are made
    // with it (IShape_Area, btn_Click).
    std::vector<std::pair<int, std::wstring>> renames = {{declaration_, newName}};
    // When a parameter belongs to a Property, every other parameter with that same owner and the
    // same old name takes the new name too.
    if (target.kind == Declaration::Parameter && target.owner >= 0 &&
        decls[size_t(target.owner)].kind == Declaration::Property)
        for (size_t k = 0; k < decls.size(); ++k)
            if (int(k) != declaration_ && decls[k].kind == Declaration::Parameter && decls[k].owner == target.owner &&
                Lower(decls[k].name) == Lower(target.name))
                renames.push_back({int(k), newName});
    for (const auto& derived : NamesMadeWith(b, declaration_, newName)) renames.push_back(derived);
    members_.clear();
    // Only procedure, property, variable, event and constant renames are reported through
    // MemberRenames.
    for (const auto& rename : renames) {
        const Declaration& d = decls[size_t(rename.first)];
        if (d.kind == Declaration::Procedure || d.kind == Declaration::Property || d.kind == Declaration::Variable ||
            d.kind == Declaration::Event || d.kind == Declaration::Constant)
            members_.push_back({d.module, d.name, rename.second});
    }
    // Keyed by place, so a use reached through two renames gets one edit, the later rename's text
    // winning. Partial uses are skipped: the procedure that holds them is renamed whole through
    // its own entry in renames.
    std::map<Place, Edit> edits;
    for (const auto& rename : renames)
        for (const Reference* r : b.ReferencesTo(rename.first)) {
            if (r->part) continue;
            edits[{r->module, r->line, r->column}] = Edit{r->module, r->line, r->column, r->length, rename.second};
        }
    for (const auto& e : edits) certain_.push_back(e.second);
    if (target.kind == Declaration::Module) renamedModule_ = int(target.module);

    // The project as it would be, bound again: every use must name what it
    // named, and no other use may come to name what is renamed.
    std::vector<ProjectModule> after = project_;
    std::set<size_t> touched;
    for (const Edit& e : certain_) touched.insert(e.module);
    for (size_t m : touched) after[m].lines = Apply(m, certain_);
    if (renamedModule_ >= 0) after[size_t(renamedModule_)].name = newName;
    Binding again = whole ? Binding(after) : Binding(after, focus);
    // Columns move on the lines edited.
    std::map<std::pair<size_t, size_t>, std::vector<const Edit*>> byLine;
    for (const Edit& e : certain_) byLine[{e.module, e.line}].push_back(&e);
    // Maps a column from before the edits to after them by adding the growth of every earlier edit
    // on that line. Renaming Area (4) to Perimeter (9) at column 10 moves a use at column 30 to
    // 35. Column 10 itself stays, because the test is strict.
    auto moved = [&](size_t module, size_t line, size_t column) {
        auto at = byLine.find({module, line});
        if (at == byLine.end()) return Place{module, line, column};
        long shift = 0;
        for (const Edit* e : at->second)
            if (e->column < column) shift += long(e->text.size()) - long(e->length);
        return Place{module, line, size_t(long(column) + shift)};
    };
    // Declarations after the edits are found by their moved place. Modules are found by index
    // instead, since a module's name is what may change.
    std::map<Place, int> sitesAfter;
    std::unordered_map<size_t, int> modulesAfter;
    for (size_t k = 0; k < again.Declarations().size(); ++k) {
        const Declaration& d = again.Declarations()[k];
        if (d.kind == Declaration::Module) modulesAfter[d.module] = int(k);
        else sitesAfter[{d.module, d.line, d.column}] = int(k);
    }
    // Gives the declaration after the edits that corresponds to one before, or -1 when nothing is
    // declared at its moved place.
    auto image = [&](int before) {
        const Declaration& d = decls[size_t(before)];
        if (d.kind == Declaration::Module) return modulesAfter.count(d.module) ? modulesAfter[d.module] : -1;
        auto at = sitesAfter.find(moved(d.module, d.line, d.column));
        return at == sitesAfter.end() ? -1 : at->second;
    };
    std::map<Place, const Reference*> usesAfter;
    for (const Reference& r : again.References())
        if (!r.lateBound && !r.part) usesAfter[{r.module, r.line, r.column}] = &r;
    std::set<Place> meant;
    // Each bound, early-bound, whole use must still name the image of what it named. Otherwise the
    // first failure is reported: ambiguity first, then capture by another declaration, then no
    // longer bound.
    for (const Reference& r : b.References()) {
        if (r.lateBound || r.part || r.declaration < 0) continue;
        Place place = moved(r.module, r.line, r.column);
        meant.insert(place);
        auto now = usesAfter.find(place);
        int expected = image(r.declaration);
        if (now != usesAfter.end() && now->second->declaration == expected && expected >= 0) continue;
        const std::wstring& text = after[place.module].lines[place.line];
        size_t end = place.column;
        while (end < text.size() && model::IsIdentChar(text[end])) ++end;
        std::wstring word = text.substr(place.column, end - place.column);
        if (now != usesAfter.end() && now->second->ambiguous)
            return Where(place.module, place.line) + L": " + word + L" would be declared in more than one module " +
                   L"of the project, and Visual Basic could not tell which one is meant (\"Ambiguous name " +
                   L"detected\").";
        std::wstring was = Describe(b, decls[size_t(r.declaration)]);
        if (now != usesAfter.end() && now->second->declaration >= 0)
            return Where(place.module, place.line) + L": " + word + L" would name " +
                   Describe(again, again.Declarations()[size_t(now->second->declaration)]) + L" instead of " + was +
                   L". Choose a name that no nearer declaration has.";
        return Where(place.module, place.line) + L": " + word + L" would no longer name " + was + L".";
    }
    // A use bound after the edits at a place no bound use moved to was unbound before. It named
    // something outside the project and would now be captured.
    for (const auto& use : usesAfter) {
        const Reference& r = *use.second;
        if (r.declaration < 0 || meant.count(use.first)) continue;
        std::wstring word = after[r.module].lines[r.line].substr(r.column, r.length);
        return Where(r.module, r.line) + L": " + word + L" names something of Visual Basic, the host or a " +
               L"library there; it would name " + Describe(again, again.Declarations()[size_t(r.declaration)]) +
               L" instead. Choose another name.";
    }

    // The uses that may be meant: through Object or Variant, and the words
    // in comments and strings.
    // Short, so that the preview's boxes show them whole: the listing
    // beside them shows each change in full.
    units_.push_back(L"References (" + std::to_wstring(certain_.size()) + L")");
    auto at = [&](size_t module, size_t line) { return project_[module].name + L" " + std::to_wstring(line + 1); };
    if (ReachableLateBound(b, target))
        for (const Reference* r : b.LateBoundUses(Lower(target.name))) {
            // A late-bound use keeps its own length; the new name goes in its place.
            optional_.push_back({r->module, r->line, r->column, r->length, newName});
            lateBound_.push_back(true);
            units_.push_back(L"Late-bound: " + at(r->module, r->line));
        }
    std::wstring old = Lower(target.name);
    // Words are searched in every module for a public module-scope declaration or a module rename,
    // and otherwise only in the declaration's own module.
    bool everywhere = target.isPublic && ModuleScope(target.kind);
    for (size_t m = 0; m < project_.size(); ++m) {
        if (!everywhere && target.kind != Declaration::Module && m != target.module) continue;
        for (size_t line = 0; line < project_[m].lines.size(); ++line) {
            std::vector<std::pair<size_t, bool>> words;
            WordsInText(project_[m].lines[line], old, words);
            for (const auto& w : words) {
                // The match is the whole old word, so the edit's length is the old name's length.
                optional_.push_back({m, line, w.first, old.size(), newName});
                lateBound_.push_back(false);
                units_.push_back(std::wstring(w.second ? L"Comment: " : L"String: ") + at(m, line));
            }
        }
    }
    return L"";
}

std::vector<bool> Renaming::FirstTicked() const {
    std::vector<bool> ticked(units_.size(), false);
    // Only the certain unit starts ticked. When Work never reached the units, the vector is empty.
    if (!ticked.empty()) ticked[0] = true;
    return ticked;
}

CommandPlan Renaming::Plan(const std::vector<bool>& ticked) const {
    std::vector<Edit> edits;
    // The certain edits go in only when the first box is ticked. Box k + 1 adds optional_[k]; a
    // ticks vector that is too short leaves the rest out.
    if (!ticked.empty() && ticked[0]) edits = certain_;
    for (size_t k = 0; k < optional_.size(); ++k)
        if (k + 1 < ticked.size() && ticked[k + 1]) edits.push_back(optional_[k]);
    CommandPlan plan;
    std::set<size_t> touched;
    for (const Edit& e : edits) touched.insert(e.module);
    for (size_t m : touched) {
        std::vector<std::wstring> after = Apply(m, edits);
        // A module whose lines come out unchanged is left out of the plan.
        if (after != project_[m].lines) plan.modules.push_back({project_[m].name, project_[m].lines, after});
    }
    // The module rename belongs to the certain unit, so the note appears only with it.
    if (renamedModule_ >= 0 && !ticked.empty() && ticked[0])
        plan.note = L"The module " + project_[size_t(renamedModule_)].name + L" is renamed " + newName_ + L".";
    return plan;
}

std::vector<std::wstring> Renaming::LateBoundLeft(const std::vector<bool>& ticked) const {
    std::vector<std::wstring> left;
    for (size_t k = 0; k < optional_.size(); ++k)
        if (lateBound_[k] && !(k + 1 < ticked.size() && ticked[k + 1]))
            left.push_back(Where(optional_[k].module, optional_[k].line));
    return left;
}
