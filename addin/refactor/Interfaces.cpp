/*
 * Writes the procedures a class module needs for the interfaces named on its Implements lines, and
 * extracts a new interface from a class's Public members. ImplementInterfaces reads each
 * interface's Public members from the project's other modules, skips what the class already has,
 * and writes a Private procedure per member that either forwards to the class's own matching
 * Public member or raises error 5; ProjectKinds decides whether values are assigned with Set,
 * without it, or either way at run time. ExtractInterface checks that the name "I" plus the class
 * name is free, builds the interface text with empty bodies, adds an Implements line after the
 * module's Option lines, and runs ImplementInterfaces on that text with the new interface added to
 * the project. Both work on copies of the module's lines and report what they left out, with a
 * reason.
 */
#include "refactor/Interfaces.h"

#include "model/Binder.h"

#include "Forms.h"
#include "refactor/InsertCode.h"
#include "modQuillora.h"

#include <algorithm>
#include <set>

using model::Member;
using model::Members;
using model::Parameter;
using model::LowerWords;
using model::TypeNames;

namespace {

using forms::LCase;
using forms::Trim;

// Two parameter lists a caller cannot tell apart.
bool SameParameters(const std::vector<Parameter>& a, const std::vector<Parameter>& b) {
    if (a.size() != b.size()) return false;
    // Names are ignored and types and defaults compare without case, so (ByVal n As Long) matches
    // (ByVal count As long), while any difference in Optional, ByVal, ParamArray or array-ness
    // does not.
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].optional != b[i].optional || a[i].byVal != b[i].byVal || a[i].paramArray != b[i].paramArray ||
            a[i].array != b[i].array || LCase(a[i].type) != LCase(b[i].type) ||
            LCase(a[i].defaultValue) != LCase(b[i].defaultValue))
            return false;
    return true;
}

std::wstring Arguments(const std::vector<Parameter>& parameters, size_t count) {
    std::wstring text;
    // Joins the first count names, never more than the list holds; a count of size - 1 leaves out
    // the value parameter of a Let or Set.
    for (size_t i = 0; i < count && i < parameters.size(); ++i) text += (i ? L", " : L"") + parameters[i].name;
    return text;
}

}  // namespace

std::function<AsTypeKind(const std::wstring& type, bool array)> ProjectKinds(
    const std::vector<ProjectModule>& modules, std::function<AsTypeKind(const std::wstring& sAsType)> stored) {
    std::set<std::wstring> classes;
    for (const ProjectModule& module : modules)
        if (module.kind != kStandardModule) classes.insert(LCase(module.name));
    std::set<std::wstring> enums = TypeNames(modules, L"enum");
    return [classes, enums, stored](const std::wstring& type, bool array) {
        // The order decides: an array or a project Enum is a value, a project class or Object an
        // object, Variant either; then the language's value types, and only what is left goes to
        // the stored list, or counts as an object when there is none, as "Collection" would in a
        // project with no class of that name.
        std::wstring lower = LCase(type);
        if (array || enums.count(lower)) return AsTypeKind::Value;
        if (classes.count(lower) || lower == L"object") return AsTypeKind::Object;
        if (lower == L"variant") return AsTypeKind::Either;
        if (IsVbValueType(type)) return AsTypeKind::Value;
        return stored ? stored(type) : AsTypeKind::Object;
    };
}

ImplementResult ImplementInterfaces(const ImplementRequest& request) {
    ImplementResult result;
    // after starts as the module unchanged, so every refusal and early return leaves it as it was.
    result.after = request.lines;
    if (request.moduleKind == kStandardModule) {
        result.refusal = L"A standard module cannot implement an interface: Implements is for class modules.";
        return result;
    }
    // This kind is the one the message calls a document module; it is refused before the module is
    // read.
    if (request.moduleKind == 100) {
        result.refusal = L"A document module (a worksheet or workbook module) that implements an interface is known "
                         L"to crash its host: implement it in a class module instead.";
        return result;
    }
    // The Implements lines, in order.
    std::vector<std::wstring> interfaces;
    for (const LogicalLine& l : LogicalLines(request.lines)) {
        // Logical lines, so an Implements continued over physical lines is read as one; only the
        // first word decides.
        std::vector<std::wstring> words = LowerWords(l.code);
        if (words.size() >= 2 && words[0] == L"implements") {
            std::wstring text = Trim(l.code);
            // Drops the ten letters of "Implements" and trims what follows, keeping the interface
            // name as written.
            interfaces.push_back(Trim(text.substr(10)));
        }
    }
    if (interfaces.empty()) {
        result.refusal = L"The module has no Implements line: add one (for example \"Implements IShape\"), then "
                         L"choose this command again.";
        return result;
    }

    // What the project declares: its classes and Enums, and the Types of
    // its standard modules, which no class's Public member can take.
    std::set<std::wstring> userTypes = TypeNames(request.otherModules, L"type");
    auto kindOf = ProjectKinds(request.otherModules, request.kindOf);

    std::vector<Member> own = Members(request.lines);
    std::set<std::wstring> implemented;  // "get ishape_area"
    // Keys such as "get ishape_area" hold each procedure the class already has, by kind and
    // lower-case name, so one the class already has is not written again.
    for (const Member& m : own) implemented.insert(m.kind + L" " + LCase(m.name));
    auto ownPublic = [&](const std::wstring& kind, const std::wstring& name) -> const Member* {
        for (const Member& m : own)
            if (m.isPublic && m.kind == kind && LCase(m.name) == LCase(name)) return &m;
        return nullptr;
    };

    std::wstring text;  // the new procedures
    // Each procedure is preceded by CRLF and ends in CRLF, so consecutive procedures get one empty
    // line between them; written gets one entry per procedure, so a variable's name can appear
    // more than once.
    auto add = [&](const std::wstring& written, const std::wstring& procedure) {
        text += L"\r\n" + procedure;
        result.written.push_back(written);
    };
    for (const std::wstring& x : interfaces) {
        const ProjectModule* source = nullptr;
        for (const ProjectModule& module : request.otherModules)
            if (LCase(module.name) == LCase(x)) source = &module;
        if (!source || source->kind == kStandardModule) {
            result.leftOut.push_back(x + L": not a class module of this project (an interface from a referenced "
                                         L"library is not handled yet)");
            continue;
        }
        for (const Member& m : Members(source->lines)) {
            if (!m.isPublic) continue;
            std::wstring full = x + L"_" + m.name, label = x + L"." + m.name;
            // leaveOut is matched against the lower-case implementing name, such as "ishape_area".
            if (request.leaveOut.count(LCase(full))) continue;
            if (m.kind == L"event") {
                result.leftOut.push_back(label + L": an event is not part of what a class implements");
                continue;
            }
            std::wstring why;
            // Each rejected parameter overwrites why, so the last one's reason is reported; a
            // user-defined result type below overrides them all.
            for (const Parameter& p : m.parameters) {
                if (p.paramArray) why = L"a ParamArray parameter cannot be implemented";
                if (userTypes.count(LCase(p.type))) why = forms::Quoted(p.type) + L" is a user-defined type";
            }
            if (userTypes.count(LCase(m.type)) && (m.kind == L"function" || m.kind == L"get" || m.kind == L"variable"))
                why = forms::Quoted(m.type) + L" is a user-defined type";
            if (!why.empty()) {
                result.leftOut.push_back(label + L": " + why);
                continue;
            }
            std::wstring returns = m.type + (m.array ? L"()" : L"");
            AsTypeKind kind = kindOf(m.type, m.array);
            // Each body that cannot forward to the class raises error 5 naming the interface
            // member, such as "IShape.Area is not implemented".
            auto raise = [&] { return L"    Err.Raise 5, , \"" + label + L" is not implemented\"\r\n"; };
            // Reads the class's own member into the procedure's result.
            auto getBody = [&](const std::wstring& source) {
                // Object results need Set; a Variant may hold either, so the choice is made at run
                // time with IsObject; anything else is a plain assignment.
                switch (kind) {
                case AsTypeKind::Object: return L"    Set " + full + L" = " + source + L"\r\n";
                case AsTypeKind::Either:
                    return L"    If IsObject(" + source + L") Then Set " + full + L" = " + source + L" Else " + full +
                           L" = " + source + L"\r\n";
                default: return L"    " + full + L" = " + source + L"\r\n";
                }
            };
            if (m.kind == L"variable") {
                // A Public variable is a Property Get and its Let, Set or both.
                const Member* same = nullptr;
                // The class's own Public variable or Property Get of the same name, type and
                // array-ness lets the Get forward to it; with several matches the last one is
                // used.
                for (const Member& o : own)
                    if (o.isPublic && LCase(o.name) == LCase(m.name) && LCase(o.type) == LCase(m.type) &&
                        o.array == m.array && (o.kind == L"variable" || o.kind == L"get"))
                        same = &o;
                if (!implemented.count(L"get " + LCase(full)))
                    add(full, L"Private Property Get " + full + L"() As " + returns + L"\r\n" +
                                  (same ? getBody(m.name) : raise()) + L"End Property\r\n");
                // Arrays are passed by reference: VBA allows no ByVal on an array parameter.
                std::wstring byVal = m.array ? L"" : L"ByVal ";
                for (const wchar_t* setter : {L"let", L"set"}) {
                    // Let is written for anything that is not an object and Set for anything that
                    // is not a value, so a Variant gets both and an object type only Set.
                    bool wanted = std::wstring(setter) == L"let" ? kind != AsTypeKind::Object : kind != AsTypeKind::Value;
                    if (!wanted || implemented.count(std::wstring(setter) + L" " + LCase(full))) continue;
                    bool isSet = std::wstring(setter) == L"set";
                    // The setter forwards when the class's match is a variable, or when the class
                    // also has a Public setter of this kind by that name; otherwise it raises.
                    bool delegate = same && (same->kind == L"variable" || ownPublic(setter, m.name));
                    add(full, std::wstring(L"Private Property ") + (isSet ? L"Set " : L"Let ") + full + L"(" + byVal +
                                  L"RHS" + (m.array ? L"()" : L"") + L" As " + m.type + L")\r\n" +
                                  (delegate ? std::wstring(isSet ? L"    Set " : L"    ") + m.name + L" = RHS\r\n"
                                            : raise()) +
                                  L"End Property\r\n");
                }
                continue;
            }
            // Already implemented by the class, so nothing is written for it.
            if (implemented.count(m.kind + L" " + LCase(full))) continue;
            const Member* same = ownPublic(m.kind, m.name);
            // A same-named member counts only if a caller could not tell it apart: same parameters
            // and, for a Function or Get, the same result type and array-ness.
            if (same && (!SameParameters(same->parameters, m.parameters) ||
                         ((m.kind == L"function" || m.kind == L"get") &&
                          (LCase(same->type) != LCase(m.type) || same->array != m.array))))
                same = nullptr;
            // A parameterless Get may also forward to a Public variable of the same name, type and
            // array-ness.
            if (!same && m.kind == L"get" && m.parameters.empty())
                for (const Member& o : own)
                    if (o.isPublic && o.kind == L"variable" && LCase(o.name) == LCase(m.name) &&
                        LCase(o.type) == LCase(m.type) && o.array == m.array)
                        same = &o;
            // A Get Item(index As Long) calls "Item(index)"; without parameters the call is the
            // bare name.
            std::wstring call = m.name + (m.parameters.empty() ? L"" : L"(" + Arguments(m.parameters, m.parameters.size()) + L")");
            std::wstring header, body, end;
            if (m.kind == L"sub") {
                header = L"Private Sub " + full + L"(" + m.parameterText + L")\r\n";
                // A Sub forwards with Call and parentheses, or by its bare name when it takes no
                // arguments.
                body = same ? L"    Call " + m.name + L"(" + Arguments(m.parameters, m.parameters.size()) + L")\r\n" : raise();
                if (same && m.parameters.empty()) body = L"    " + m.name + L"\r\n";
                end = L"End Sub\r\n";
            } else if (m.kind == L"function") {
                header = L"Private Function " + full + L"(" + m.parameterText + L") As " + returns + L"\r\n";
                // The Function's call always has parentheses, even when the list is empty.
                body = same ? getBody(m.name + L"(" + Arguments(m.parameters, m.parameters.size()) + L")") : raise();
                end = L"End Function\r\n";
            } else if (m.kind == L"get") {
                header = L"Private Property Get " + full + L"(" + m.parameterText + L") As " + returns + L"\r\n";
                body = same ? getBody(call) : raise();
                end = L"End Property\r\n";
            } else {
                // Let and Set: the last parameter is the value.
                bool isSet = m.kind == L"set";
                header = std::wstring(L"Private Property ") + (isSet ? L"Set " : L"Let ") + full + L"(" + m.parameterText +
                         L")\r\n";
                // For Let Item(index As Long, RHS As Variant), index is the only index and RHS the
                // value, so the forwarding body is "Item(index) = RHS".
                size_t indexes = m.parameters.empty() ? 0 : m.parameters.size() - 1;
                std::wstring target = m.name + (indexes ? L"(" + Arguments(m.parameters, indexes) + L")" : L"");
                std::wstring value = m.parameters.empty() ? L"" : m.parameters.back().name;
                // Without a value parameter, or without a matching member, the body raises.
                body = same && !value.empty() ? std::wstring(isSet ? L"    Set " : L"    ") + target + L" = " + value + L"\r\n"
                                              : raise();
                end = L"End Property\r\n";
            }
            add(full, header + body + end);
        }
    }
    // Nothing written: after is still the module as it was.
    if (text.empty()) return result;

    std::vector<std::wstring> after = request.lines;
    while (!after.empty() && Trim(after.back()).empty()) after.pop_back();
    // text begins with CRLF, so its first line is empty and becomes that blank line; the empty
    // line after the last CRLF is dropped.
    std::vector<std::wstring> added = SplitLines(text);
    while (!added.empty() && added.back().empty()) added.pop_back();
    // In an empty module that leading empty line is dropped too.
    if (after.empty() && !added.empty() && added.front().empty()) added.erase(added.begin());
    result.firstNewProcedure = long(after.size()) + (after.empty() ? 1 : 2);
    after.insert(after.end(), added.begin(), added.end());
    result.after = after;
    return result;
}

ExtractResult ExtractInterface(const ExtractRequest& request) {
    ExtractResult result;
    // implemented.after holds the module unchanged until the implementation step below replaces
    // it.
    result.implemented.after = request.lines;
    if (request.moduleKind == kStandardModule || request.moduleKind == 100) {
        // An otherwise empty probe gets the same refusal text, since ImplementInterfaces checks
        // the module kind before anything else.
        ImplementRequest probe;
        probe.moduleKind = request.moduleKind;
        result.refusal = ImplementInterfaces(probe).refusal;
        return result;
    }
    result.interfaceName = L"I" + request.className;
    // A module of that name in any case stops the command.
    for (const ProjectModule& module : request.otherModules)
        if (LCase(module.name) == LCase(result.interfaceName)) {
            result.refusal = L"The project has a module named " + result.interfaceName +
                             L" already: rename it, then choose this command again.";
            return result;
        }
    // The name must be free in the whole project: no Type or Enum anywhere,
    // no Public member of a standard module, no member of the class.
    std::wstring lowerName = LCase(result.interfaceName);
    auto taken = [&](const std::wstring& what, const std::wstring& where) {
        result.refusal = L"The name " + result.interfaceName + L" is taken in the project (" + what + L" in " + where +
                         L"): rename it, then choose this command again.";
    };
    std::vector<ProjectModule> everyModule = request.otherModules;
    // The class goes last, so a declaration whose module index is size() - 1 belongs to the class
    // itself.
    everyModule.push_back({request.className, request.moduleKind, request.lines});
    // A Type or Enum takes the name where it is seen: in its own module, or
    // everywhere when it is Public (a Private one of another module does not).
    model::Binding binding(everyModule);
    for (const model::Declaration& d : binding.Declarations()) {
        if ((d.kind != model::Declaration::Type && d.kind != model::Declaration::Enum) || LCase(d.name) != lowerName)
            continue;
        // A Type or Enum in the class itself takes the name even when Private; in another module
        // only a Public one does.
        if (d.module + 1 == everyModule.size() || d.isPublic) {
            taken(d.kind == model::Declaration::Type ? L"a Type" : L"an Enum", everyModule[d.module].name);
            return result;
        }
    }
    for (const ProjectModule& module : everyModule) {
        // Compares addresses: only the last element of everyModule is the class; other class
        // modules are skipped.
        bool own = &module == &everyModule.back();
        if (module.kind != kStandardModule && !own) continue;
        for (const Member& m : Members(module.lines))
            if ((m.isPublic || own) && LCase(m.name) == lowerName) {
                taken(L"a member", module.name);
                return result;
            }
    }
    std::set<std::wstring> userTypes = TypeNames(request.otherModules, L"type");
    std::wstring text = L"Option Explicit\r\n";
    for (const Member& m : Members(request.lines)) {
        if (!m.isPublic) continue;
        if (request.firstLine > 0 &&
            (long(m.line) + 1 < request.firstLine || long(m.line) + 1 > request.lastLine))
            continue;
        // Here leaveOut holds lower-case member names, not the Interface_Member names
        // ImplementInterfaces matches.
        if (request.leaveOut.count(LCase(m.name))) continue;
        std::wstring why;
        if (m.kind == L"event") why = L"an event is not part of what a class implements";
        for (const Parameter& p : m.parameters) {
            if (p.paramArray) why = L"a ParamArray parameter cannot be implemented";
            if (userTypes.count(LCase(p.type))) why = forms::Quoted(p.type) + L" is a user-defined type";
        }
        // Every kind but Sub has its type checked for a user-defined type.
        if (userTypes.count(LCase(m.type)) && m.kind != L"sub") why = forms::Quoted(m.type) + L" is a user-defined type";
        if (!why.empty()) {
            result.leftOut.push_back(m.name + L": " + why);
            continue;
        }
        std::wstring returns = m.type + (m.array ? L"()" : L"");
        // Variables become Public declarations directly below Option Explicit; each procedure
        // follows an empty line and has an empty body.
        if (m.kind == L"variable")
            text += L"Public " + m.name + (m.array ? L"()" : L"") + L" As " + m.type + L"\r\n";
        else if (m.kind == L"sub")
            text += L"\r\nPublic Sub " + m.name + L"(" + m.parameterText + L")\r\nEnd Sub\r\n";
        else if (m.kind == L"function")
            text += L"\r\nPublic Function " + m.name + L"(" + m.parameterText + L") As " + returns + L"\r\nEnd Function\r\n";
        else if (m.kind == L"get")
            text += L"\r\nPublic Property Get " + m.name + L"(" + m.parameterText + L") As " + returns +
                    L"\r\nEnd Property\r\n";
        else
            text += L"\r\nPublic Property " + std::wstring(m.kind == L"let" ? L"Let " : L"Set ") + m.name + L"(" +
                    m.parameterText + L")\r\nEnd Property\r\n";
        result.extracted.push_back(m.name);
    }
    // With nothing extracted no Implements line is added, and implemented.after stays the class as
    // it was.
    if (result.extracted.empty()) {
        std::wstring where = request.firstLine > 0 ? L" in the selection" : L"";
        if (result.leftOut.empty()) {
            result.refusal = L"The class has no Public member to put into an interface" + where + L".";
        } else {
            // It has some, and each one's reason is what the user needs.
            result.refusal =
                L"No Public member of the class" + where + L" can be put into an interface:" + forms::Listed(result.leftOut);
        }
        return result;
    }
    result.interfaceLines = SplitLines(text);
    while (!result.interfaceLines.empty() && result.interfaceLines.back().empty()) result.interfaceLines.pop_back();

    // "Implements" after the Option lines, then the implementations.
    std::vector<std::wstring> withImplements = request.lines;
    size_t at = 0;
    // The Implements goes below the last line anywhere in the module that starts with "Option ",
    // or at the top when there is none.
    for (size_t i = 0; i < withImplements.size(); ++i)
        if (LCase(Trim(withImplements[i])).rfind(L"option ", 0) == 0) at = i + 1;
    withImplements.insert(withImplements.begin() + long(at), L"Implements " + result.interfaceName);
    ImplementRequest implement;
    implement.lines = withImplements;
    implement.moduleKind = request.moduleKind;
    implement.otherModules = request.otherModules;
    // The new interface joins the project as a class module so ImplementInterfaces finds it by
    // name; no leaveOut is passed, so nothing extracted is left out at this step.
    implement.otherModules.push_back({result.interfaceName, kClassModule, result.interfaceLines});
    implement.kindOf = request.kindOf;
    // Where a class member matches an extracted one, the procedure written for it forwards to that
    // member.
    result.implemented = ImplementInterfaces(implement);
    return result;
}
