/*
 * Turns one property's definition and the window's options into Visual Basic text, and plans where
 * that text goes in an existing declarations pane. BuildProperty settles the assigned kind first,
 * so arrays are always values. It then picks the member the procedures use, either "this.<name>"
 * inside the Private Type or the definition's own member. It joins the declaration, the Let/Set
 * procedures from Setter and the Get from Getter. PlanDeclarations scans the pane with PlacedLines
 * and returns insertions at offsets into the pane's present text, so they must be applied to that
 * same text. Every generated line ends in CR LF.
 */
#include "modStatements.h"

#include "Forms.h"

#include <algorithm>

namespace {

const wchar_t kCrLf[] = L"\r\n";

// Case-insensitive, because both sides are lowered before comparing.
bool SameText(const std::wstring& a, const std::wstring& b) { return forms::LCase(a) == forms::LCase(b); }

// A line without its leading and trailing blanks, tabs and line break.
std::wstring Stripped(const std::wstring& line) {
    size_t first = line.find_first_not_of(L" \t\r\n");
    if (first == std::wstring::npos) return L"";
    size_t last = line.find_last_not_of(L" \t\r\n");
    return line.substr(first, last - first + 1);
}

// Each line of a text with the place where it starts.
struct PlacedLine {
    size_t nAt;
    std::wstring sText;
};
// nAt is the offset where a line starts in the original text, so inserting there puts text just
// above that line. For example, "a\r\nb" gives {0,"a"} and {3,"b"}. A trailing line break adds no
// empty last line, and the CR is dropped only from sText, never from the offsets.
std::vector<PlacedLine> PlacedLines(const std::wstring& text) {
    std::vector<PlacedLine> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) end = text.size();
        std::wstring line = text.substr(start, end - start);
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        lines.push_back({start, line});
        start = end + 1;
    }
    return lines;
}

// An array type ("Long()") is declared with the parentheses after the
// name: "mlItems() As Long", never "As Long()".
std::wstring Declared(const std::wstring& sName, const std::wstring& sAsType, const wchar_t* sBeforeAs) {
    // For example, "mlItems", "Long()", " " gives "mlItems() As Long": the last two characters of
    // the type are cut off and the parentheses move to the name.
    if (IsArrayType(sAsType)) return sName + L"()" + sBeforeAs + L"As " + sAsType.substr(0, sAsType.size() - 2);
    return sName + sBeforeAs + L"As " + sAsType;
}

// bGuarded only matters when the changed event is on. Without the event the member is assigned
// every time, with no early exit.
std::wstring Setter(const wchar_t* sKeyword, const PropertyDefinition& p, const std::wstring& sMember,
                    const StatementOptions& options, bool bGuarded) {
    bool bSet = std::wstring(sKeyword) == L"Set";
    std::wstring text = std::wstring(options.bFriendSetters ? L"Friend" : L"Public") + L" Property " + sKeyword +
                        L" " + p.sName + L"(" + Declared(p.sName, p.sAsType, L" ") + L")" + kCrLf;
    if (options.bChangedEvent && bGuarded) {
        // An unchanged value raises nothing. Strings compare binary: a
        // module with Option Compare Text would miss a change of case.
        std::wstring sSame;
        if (bSet)
            sSame = sMember + L" Is " + p.sName;
        else if (SameText(p.sAsType, L"String"))
            sSame = L"StrComp(" + sMember + L", " + p.sName + L", vbBinaryCompare) = 0";
        else
            sSame = sMember + L" = " + p.sName;
        text += L"    If " + sSame + L" Then Exit Property" + kCrLf;
    }
    // Set is needed to assign an object reference; Let assigns a plain value.
    text += std::wstring(bSet ? L"    Set " : L"    ") + sMember + L" = " + p.sName + kCrLf;
    if (options.bChangedEvent) text += L"    RaiseEvent " + p.sName + L"Changed" + kCrLf;
    text += std::wstring(L"End Property") + kCrLf;
    return text;
}

// For Either, Set or plain assignment is chosen at run time by IsObject, because the stored
// Variant may hold either.
std::wstring Getter(const PropertyDefinition& p, const std::wstring& sMember) {
    std::wstring text = L"Public Property Get " + p.sName + L"() As " + p.sAsType + kCrLf;
    switch (p.kind) {
    case AsTypeKind::Value:
        text += L"    " + p.sName + L" = " + sMember + kCrLf;
        break;
    case AsTypeKind::Object:
        text += L"    Set " + p.sName + L" = " + sMember + kCrLf;
        break;
    case AsTypeKind::Either:
        text += L"    If IsObject(" + sMember + L") Then" + kCrLf;
        text += L"        Set " + p.sName + L" = " + sMember + kCrLf;
        text += std::wstring(L"    Else") + kCrLf;
        text += L"        " + p.sName + L" = " + sMember + kCrLf;
        text += std::wstring(L"    End If") + kCrLf;
        break;
    }
    return text + L"End Property" + kCrLf;
}

}  // namespace

const wchar_t kBackingName[] = L"this";

bool IsArrayType(const std::wstring& sAsType) {
    std::wstring name = forms::Trim(sAsType);
    // The name is trimmed first, so "Long() " counts. It must be longer than 2, so "()" alone is
    // not an array type.
    return name.size() > 2 && name.compare(name.size() - 2, 2, L"()") == 0;
}

AsTypeKind AssignedKind(const std::wstring& sAsType, AsTypeKind kind) {
    return IsArrayType(sAsType) ? AsTypeKind::Value : kind;
}

std::wstring TypeBlockStart(const std::wstring& sTypeName) { return L"Private Type " + sTypeName + kCrLf; }
const wchar_t* TypeBlockEnd() { return L"End Type\r\n"; }
std::wstring BackingVariable(const std::wstring& sTypeName) {
    return L"Private " + std::wstring(kBackingName) + L" As " + sTypeName + kCrLf;
}

// This is an exact match after lowering, so "Variant", "Long()" and user types all give false.
bool IsComparableType(const std::wstring& sAsType) {
    static const wchar_t* const kComparable[] = {L"boolean", L"byte",     L"integer", L"long",  L"longlong",
                                                 L"longptr", L"single",   L"double",  L"currency", L"date",
                                                 L"string"};
    std::wstring lower = forms::LCase(sAsType);
    for (const wchar_t* name : kComparable)
        if (lower == name) return true;
    return false;
}

PropertyStatements BuildProperty(const PropertyDefinition& property, const StatementOptions& options) {
    PropertyDefinition p = property;
    p.kind = AssignedKind(p.sAsType, p.kind);
    PropertyStatements out;
    // For example, a property named "lCount" under the Private Type style is reached as
    // "this.lCount".
    std::wstring sMember = options.bPrivateType ? std::wstring(kBackingName) + L"." + p.sName : p.sMember;
    // Inside the Private Type the member is the bare name, indented four spaces. Otherwise it is a
    // Private declaration, padded with two spaces, or a tab and a space when bTab is set.
    if (options.bDeclaration) {
        if (options.bPrivateType)
            out.sMember = L"    " + Declared(p.sName, p.sAsType, options.bTab ? L"\t" : L" ") + kCrLf;
        else
            out.sMember = std::wstring(options.bTab ? L"    " : L"") + L"Private " +
                          Declared(sMember, p.sAsType, options.bTab ? L"\t " : L"  ") + kCrLf;
    }
    if (options.bLet) {
        // Only what is compared safely is guarded; the rest is assigned and
        // raised every time.
        bool bComparable = IsComparableType(p.sAsType);
        // Value kinds get Let and Object kinds get Set; Either gets both, and neither of its
        // setters is guarded. Set always compares with Is, while Let is guarded only for a
        // comparable value type.
        if (p.kind != AsTypeKind::Object) out.sProcedures += Setter(L"Let", p, sMember, options,
                                                                    p.kind == AsTypeKind::Value && bComparable);
        if (p.kind != AsTypeKind::Value) out.sProcedures += Setter(L"Set", p, sMember, options,
                                                                   p.kind == AsTypeKind::Object);
        // The event belongs to the procedures that raise it.
        if (options.bChangedEvent) out.sEvent = L"Public Event " + p.sName + L"Changed()" + kCrLf;
    }
    if (options.bGet) out.sProcedures += Getter(p, sMember);
    // The single blank line after the procedures is added only when at least one procedure was
    // built.
    if (!out.sProcedures.empty()) out.sProcedures += kCrLf;
    return out;
}

std::vector<forms::TextBox::Insertion> PlanDeclarations(const std::wstring& sPane, const std::wstring& sMembers,
                                                       const std::wstring& sEvents, const StatementOptions& options) {
    std::vector<forms::TextBox::Insertion> plan;
    std::vector<PlacedLine> lines = PlacedLines(sPane);
    // What is added at the end starts on a line of its own.
    std::wstring lead = !sPane.empty() && sPane.back() != L'\n' ? kCrLf : L"";
    std::wstring tail;
    if (!options.bPrivateType) {
        // Members stay together above the events.
        auto firstEvent = std::find_if(lines.begin(), lines.end(), [](const PlacedLine& line) {
            // rfind at position 0 is a prefix test, matching lines that begin "Public Event " in
            // any case and with leading blanks.
            return forms::LCase(Stripped(line.sText)).rfind(L"public event ", 0) == 0;
        });
        // With no event line, or no members, the members join the tail. Events always go to the
        // end of the pane.
        if (firstEvent != lines.end() && !sMembers.empty())
            plan.push_back({firstEvent->nAt, sMembers});
        else
            tail = sMembers;
    } else {
        const std::wstring start = Stripped(TypeBlockStart(options.sTypeName));
        const std::wstring variable = Stripped(BackingVariable(options.sTypeName));
        size_t endType = std::wstring::npos;
        bool bHasVariable = false;
        // The backing variable counts wherever it appears. Only a "Private Type" line that has an
        // "End Type" below it sets endType, and the first such match wins.
        for (size_t i = 0; i < lines.size(); ++i) {
            std::wstring line = Stripped(lines[i].sText);
            if (SameText(line, variable)) bHasVariable = true;
            if (endType == std::wstring::npos && SameText(line, start))
                for (size_t j = i + 1; j < lines.size(); ++j)
                    if (SameText(Stripped(lines[j].sText), L"End Type")) {
                        // The offset of the End Type line itself, so members are inserted just
                        // above it and stay inside the block.
                        endType = lines[j].nAt;
                        break;
                    }
        }
        if (endType != std::wstring::npos) {
            // Members go inside the block, never below it.
            if (!sMembers.empty()) plan.push_back({endType, sMembers});
            if (!bHasVariable) tail = BackingVariable(options.sTypeName);
        } else if (!sMembers.empty()) {
            // No block (yet, or no more): a new one heads the pane.
            std::wstring head = TypeBlockStart(options.sTypeName) + sMembers + TypeBlockEnd() + kCrLf;
            if (!bHasVariable) head += BackingVariable(options.sTypeName);
            // A new block goes at offset 0. Any other insertion is at the pane's end, so the
            // places still ascend.
            plan.push_back({0, head});
        }
    }
    tail += sEvents;
    // The tail is always last, at the pane's present length, and starts with the line break when
    // one is needed.
    if (!tail.empty()) plan.push_back({sPane.size(), lead + tail});
    return plan;
}
