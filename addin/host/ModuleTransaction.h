// A module command's changes to the project, made all or nothing: the
// command hands over its complete plan (each module's text as it read it
// and as it is to become, a module to add or to remove), and the plan is
// carried out only onto modules that still read as planned. If any host
// call fails, every module touched is put back as it was, a module added is
// removed again, and the message says which step failed and that nothing
// was changed; where even that fails, it says what is where and puts the
// original text on the clipboard.
#pragma once

#include "Automation.h"

#include <map>
#include <string>
#include <vector>

// Visual Basic holds no longer line.
inline constexpr size_t kMaxLineLength = 1023;
// Why a module's lines cannot go into Visual Basic (the first line longer
// than it holds), or "".
std::wstring LineTooLong(const std::wstring& name, const std::vector<std::wstring>& lines);

// A code module of the host, called by the DISPIDs it looked up once.
class HostModule {
public:
    HostModule() = default;
    HostModule(IDispatch* codeModule, std::wstring name) : object_(codeModule), name_(std::move(name)) {}
    IDispatch* get() const { return object_.get(); }
    const std::wstring& Name() const { return name_; }
    // All its lines; throws RuntimeError when the host cannot give them.
    std::vector<std::wstring> ReadLines();
    void InsertLines(long line, const std::wstring& text);
    void ReplaceLine(long line, const std::wstring& text);
    void DeleteLines(long line, long count);

private:
    forms::Variant Call(const wchar_t* member, forms::CallType type, std::vector<forms::Variant> args);
    forms::ObjectRef object_;
    std::wstring name_;
    std::map<std::wstring, DISPID> ids_;
};

// A class module's Instancing (Properties("Instancing")): 1 Private, 2
// PublicNotCreatable, and in Visual Basic 6 the creatable kinds up to 6.
// Throws RuntimeError when the host cannot say.
long ReadInstancing(IDispatch* component);
inline constexpr long kPrivateInstancing = 1, kPublicNotCreatable = 2;

// Reads a code module's lines (one call for the count, one for the text).
std::vector<std::wstring> ReadCodeModuleLines(IDispatch* codeModule);

class ModuleTransaction {
public:
    // The module is to go from `before`, as the command read it, to `after`.
    void Change(IDispatch* codeModule, const std::wstring& name, std::vector<std::wstring> before,
                std::vector<std::wstring> after);
    // A new module of this kind (VBComponent.Type), named, holding these
    // lines; a class module with this Instancing (0: as the host makes it).
    void Add(IDispatch* components, long kind, const std::wstring& name, std::vector<std::wstring> lines,
             long instancing = 0);
    // A module (its VBComponent) to remove, while it holds exactly these lines.
    void Remove(IDispatch* component, const std::wstring& name, std::vector<std::wstring> lines);

    // Carries the plan out. False when it was not: Failure() then says why
    // and what became of the modules.
    bool Commit();
    const std::wstring& Failure() const { return failure_; }
    // The component Add made, once committed.
    IDispatch* Added() const { return added_.get(); }

private:
    struct Planned {
        HostModule module;
        std::vector<std::wstring> before, after;
        bool touched = false;
    };
    struct Addition {
        forms::ObjectRef components;
        long kind = 0;
        std::wstring name;
        std::vector<std::wstring> lines;
        long instancing = 0;
    };
    struct Removal {
        forms::ObjectRef component;
        std::wstring name;
        std::vector<std::wstring> lines;
    };
    // Refuses before any write: a line too long, a module not as read.
    bool Check();
    void AddModule(Addition& addition);
    static void Apply(HostModule& module, const std::vector<std::wstring>& from, const std::vector<std::wstring>& to);
    // Every touched module back as it was; the added one removed. Says in
    // failure_ what could not be put back.
    void RollBack(const std::wstring& step, const std::wstring& why);

    std::vector<Planned> changes_;
    std::vector<Addition> additions_;
    std::vector<Removal> removals_;
    forms::ObjectRef added_;
    std::wstring failure_;
};
