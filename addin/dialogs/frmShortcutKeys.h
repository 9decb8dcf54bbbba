// "Shortcut Keys": the key of each module command, changed by pressing the
// new one; keys the host or another command of ours uses are refused.
#pragma once

#include "dialogs/frmAttributes.h"

#include <string>
#include <vector>

// Why a command (number `command` of `captions`) cannot have the key: the
// host uses it, another of our commands has it (in `keys`), or it would
// type or open a menu instead; "" when it can.
std::wstring KeyRefusal(const forms::ShortcutKey& key, size_t command, const std::vector<std::wstring>& captions,
                        const std::vector<forms::ShortcutKey>& keys);
// A menu caption as a message names it: "Rename" for "&Rename...".
std::wstring PlainCaption(const std::wstring& caption);

class frmShortcutKeys : public AskingForm {
public:
    frmShortcutKeys(std::vector<std::wstring> captions, std::vector<forms::ShortcutKey> keys);
    const std::vector<forms::ShortcutKey>& Keys() const { return keys_; }

    forms::Label lblCommands{*this};
    forms::ListBox lstCommands{*this};
    forms::Label lblKey{*this};
    forms::KeyBox keyNew{*this};
    forms::CommandButton cmdAssign{*this};
    forms::CommandButton cmdRemove{*this};
    forms::Label lblNote{*this};
    forms::CommandButton cmdOK{*this};
    forms::CommandButton cmdCancel{*this};

protected:
    void CreateControls() override;
    void Form_Load() override;
    void Form_KeyPress(int& KeyAscii) override;
    void cmdOK_Click() override;

private:
    void lstCommands_Click();
    void cmdAssign_Click();
    void cmdRemove_Click();
    void ShowLine(int index);
    std::vector<std::wstring> captions_;
    std::vector<forms::ShortcutKey> keys_;
};
