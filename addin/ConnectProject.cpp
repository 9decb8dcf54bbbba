// What the host says of the active module and its project: the module's
// kind and the other modules' text, read through the members both IDEs'
// libraries have (CodeModule.Parent, VBComponent.Type and .Collection).
#include "Connect.h"

#include "Forms.h"
#include "InsertCode.h"

using forms::Variant;


ModuleContext Connect::ReadModuleContext(IDispatch* codeModule) {
    ModuleContext context;
    // A host that cannot tell leaves the module taken for a class, as
    // before these were asked, and the project for this module alone.
    forms::ResumeNext([&] {
        Variant component = forms::CallByName(codeModule, L"Parent", forms::vbGet);
        if (!component.Object()) return;
        context.kind = forms::CallByName(component.Object(), L"Type", forms::vbGet).Long();
        std::wstring own = forms::CallByName(component.Object(), L"Name", forms::vbGet).Text();
        Variant components = forms::CallByName(component.Object(), L"Collection", forms::vbGet);
        if (!components.Object()) return;
        long count = forms::CallByName(components.Object(), L"Count", forms::vbGet).Long();
        for (long i = 1; i <= count; ++i) {
            Variant other = forms::CallByName(components.Object(), L"Item", forms::vbMethod, {Variant(i)});
            if (!other.Object()) continue;
            ProjectModule module;
            module.name = forms::CallByName(other.Object(), L"Name", forms::vbGet).Text();
            if (forms::LCase(module.name) == forms::LCase(own)) continue;
            module.kind = forms::CallByName(other.Object(), L"Type", forms::vbGet).Long();
            Variant otherCode = forms::CallByName(other.Object(), L"CodeModule", forms::vbGet);
            if (otherCode.Object()) module.lines = ReadModuleLines(otherCode.Object());
            context.others.push_back(std::move(module));
        }
    });
    return context;
}
