// A stand-in for the Visual Basic IDE's object model, with exactly what the
// add-in calls: the IDE object's CommandBars("Add-Ins"), Controls.Add(1),
// Caption, Delete, and Events.CommandBarEvents(control), whose event source
// fires Click to the subscribers of its one connection point.
#pragma once

#include <ocidl.h>
#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace test {

// An automation object whose members are functions, found by name.
class FakeObject : public IDispatch {
public:
    using Member = std::function<HRESULT(WORD flags, std::vector<VARIANT*>& args, VARIANT* result)>;
    void Define(const std::wstring& name, DISPID id, Member member);

    STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override { return ULONG(++references_); }
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override;
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                        EXCEPINFO* exception, UINT*) override;

protected:
    virtual ~FakeObject() = default;
    long references_ = 1;

private:
    std::map<std::wstring, DISPID> ids_;
    std::map<DISPID, Member> members_;
    friend class StandInIde;
};

// The Visual Basic IDE, or (vbaEditor) the VBA editor of Office: no
// "Add-Ins" command bar (asking for it fails, as it does there), but a menu
// bar whose Tools menu (built-in Id 30007) takes the command, and command
// bar events under the editor's own event interface. Without hasMenu the
// host has no menu for the command (no Add-Ins bar, no menu bar).
class StandInIde {
public:
    explicit StandInIde(bool hasMenu = true, bool vbaEditor = false);
    ~StandInIde();

    IDispatch* Object() const { return ide_; }
    // The captions of the controls the add-in added, in order.
    std::vector<std::wstring> MenuCaptions() const;
    // The menu the last control was added to: "Add-Ins" or "Tools".
    const std::wstring& LastMenu() const { return lastMenu_; }
    // The arguments each Controls.Add received, as text ("1 (VT_I2)").
    const std::vector<std::wstring>& AddCalls() const { return addCalls_; }
    // Chooses the menu command: fires Click on every subscription of the
    // control's event source. Returns how many subscribers it reached.
    int ClickMenu(int index);
    int Subscribers() const;
    // Whether the add-in left a control enabled (controls start enabled).
    bool MenuEnabled(int index) const;

    // The active code pane and its module, with the module's lines; or no
    // active pane. The module answers Lines, CountOfLines,
    // CountOfDeclarationLines and InsertLines as the hosts do, the pane
    // CodeModule and SetSelection.
    void SetActiveModule(const std::vector<std::wstring>& lines);
    void ClearActivePane();
    const std::vector<std::wstring>& ModuleLines() const { return *moduleLines_; }
    // The selection the add-in set last: start line and column.
    std::pair<long, long> Selection() const { return *selection_; }

private:
    struct Control;
    FakeObject* ide_;
    std::vector<FakeObject*> controls_;
    std::vector<std::wstring> addCalls_;
    std::wstring lastMenu_;
    std::vector<std::shared_ptr<bool>> enabled_;
    std::shared_ptr<std::vector<std::wstring>> moduleLines_ = std::make_shared<std::vector<std::wstring>>();
    std::shared_ptr<std::pair<long, long>> selection_ = std::make_shared<std::pair<long, long>>(0, 0);
    IDispatch* activePane_ = nullptr;
    std::vector<class EventSource*> sources_;
};

}  // namespace test
