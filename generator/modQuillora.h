// The program's shared operations: the As-Type catalogue, the settings
// helpers, window placement and help.
#pragma once

#include "clsAsType.h"
#include "Forms.h"

#include <cstdint>
#include <set>
#include <functional>
#include <string>
#include <vector>

// --- the As-Type catalogue --------------------------------------------------

void LoadAsTypes();
void AddAsType(const std::wstring& sAsType, const std::wstring& sPrefix, int32_t nNumber,
               AsTypeKind kind = AsTypeKind::Value);
void FillAsTypeList(forms::ListBox& lst, bool bListAll);
std::wstring MakeAsTypeListText(const clsAsType& entry);
// The entry of the selected line, or nullptr when none is selected.
clsAsType* GetSelectedAsTypeEntry(forms::ListBox& lst);
// Empty text when no line is selected.
std::wstring GetSelectedAsType(forms::ListBox& lst);
// Leaves the text box alone when no line is selected.
void GetSelectedPrefix(forms::ListBox& lst, forms::TextBox& txt);
bool IsNewAsType(const std::wstring& sCandidate);
void AddNewAsType(forms::ListBox& lst, const std::wstring& sPrefix, const std::wstring& sAsType, AsTypeKind kind);
void DeleteAsType(forms::ListBox& lst);
void UpdateAsType(forms::ListBox& lst, const std::wstring& sPrefix, const std::wstring& sAsType, AsTypeKind kind);
// Visual Basic's own value types (Boolean, Long, Variant, ...), whatever the
// case: a new type of another name is taken for an object type.
bool IsVbValueType(const std::wstring& sAsType);

// --- property names -------------------------------------------------------------

// A character the name field takes as typed: a letter of any script, a
// digit, "_", or a comma or semicolon between names.
bool IsNameCharacter(wchar_t c);
// A character an identifier may hold anywhere: a letter, a digit or "_".
bool IsIdentifierCharacter(wchar_t c);
// The names in the name field: separated by commas, semicolons, blanks,
// tabs and line breaks; empty pieces are no names.
std::vector<std::wstring> SplitPropertyNames(const std::wstring& sText);
// Why Visual Basic would refuse the identifier ("must start with a
// letter", ...), or "" when it accepts it.
std::wstring IdentifierFault(const std::wstring& sIdentifier);
// Whether a lower-case word is one Visual Basic keeps for itself.
bool IsVbKeyword(const std::wstring& sLower);
// Why Visual Basic would refuse a type name ("needs a name on each side of
// a dot", ...), or "" when it takes it: names of letters, digits and "_",
// each starting with a letter, joined by dots, with "()" at the end for an
// array. Keywords are fine here: String and Long are types.
std::wstring AsTypeNameFault(const std::wstring& sAsType);
// Adds the names that Visual Basic text declares (variables, constants,
// procedures, properties), in lower case: Visual Basic ignores case in
// names. Continued lines are joined and comments dropped before looking.
void CollectDeclaredNames(const std::wstring& sText, std::set<std::wstring>& names);
// The names a module declares at module level, in lower case: its
// variables, constants, types and procedures; a property procedure by its
// kind and name ("get count", "let count"), each kind apart. Statements
// joined by ":" count one by one; nothing inside a procedure counts.
void CollectModuleNames(const std::wstring& sText, std::set<std::wstring>& names);

// Names kept as 64-bit hashes: eight bytes a name, however long a session
// grows. It can only tell that a name may be among them; whoever must be
// sure asks the text the names came from.
class NameHashes {
public:
    void Clear() { hashes_.clear(); }
    void Insert(const std::wstring& sName);
    bool MayHold(const std::wstring& sName) const;

private:
    static uint64_t Hash(const std::wstring& sName);
    std::vector<uint64_t> hashes_;  // sorted
};

// --- stored type list and last type -------------------------------------------

// The longest type name or prefix the list stores: more than any
// identifier needs.
const int kMaxAsTypeField = 255;
// Adds the readable stored entries to the empty catalogue with the keys 1
// to N; false when there is none. bAnyStored: some entry is stored,
// readable or not.
bool LoadStoredAsTypes(bool& bAnyStored);
// False when the list could not be saved and the stored one was left as it
// was (its unreadable entries could not be set aside).
bool SaveAsTypes();
void SelectLastAsType(forms::ListBox& lst);
void SaveLastAsType(forms::ListBox& lst);
bool SelectListItemContaining(forms::ListBox& lst, const std::wstring& sText);
bool ReadWriteLastAsType(std::wstring& sAsType, bool bWrite);

// --- settings store -------------------------------------------------------------

std::wstring GetCompanyKey();
std::wstring GetProductKey();
std::wstring GetFormKey(const forms::Form& frm);
void DeclarationFieldSettings(std::wstring& sPrefix, int16_t& nAddTab, bool bWrite);
// What the stored type list says a type holds, for as many types as a
// command asks about: the list is read once, when this is called; a type
// it does not list is guessed as Edit As Type guesses it.
std::function<AsTypeKind(const std::wstring& sAsType)> StoredKinds();
// The statement styles of the main window (Private Type and its name,
// Changed events, Friend setters), read or stored.
void StyleSettings(StatementOptions& options, bool bWrite);
// The add-in's "Preview before changing" option.
bool PreviewBeforeChanging();
void SetPreviewBeforeChanging(bool bPreview);

// --- window placement and splitter ------------------------------------------------

// The wanted height of the upper output pane in twips; 0 or less: none.
extern int32_t glSplitter;

bool RestoreWindowPlacement(forms::Form& frm, int16_t& nState, int32_t& nLeft, int32_t& nTop, int32_t& nWidth,
                            int32_t& nHeight);
bool SaveWindowPlacement(forms::Form& frm);
std::wstring FormatLocation(forms::Form& frm);
bool ParseLocation(const std::wstring& sText, int32_t& nLeft, int32_t& nTop, int32_t& nWidth, int32_t& nHeight);
std::wstring FormatWindowState(int16_t nState);
int16_t ParseWindowState(const std::wstring& sText);
int32_t SplitterSetting(forms::Form& frm, int32_t nValue, bool bWrite);

// --- the type editor and help ---------------------------------------------------

void EditAsTypes(forms::Form& frm, forms::ListBox& lst);
void ShowReadme(forms::Form& frm);
// The guide's path in a folder: one backslash, also at a drive's root.
std::wstring ReadmePath(std::wstring folder);
void ShowInformation(forms::Form& frm);
void ShowAbout(forms::Form& frm);
std::wstring GetVersionText();
std::wstring GetAboutText(int year);
std::wstring GetAboutCaption();
