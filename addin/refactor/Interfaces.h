// Implementing the interfaces a class names in its Implements lines, worked
// out on module texts: the command reads the project and carries out the
// edits.
#pragma once

#include "refactor/Encapsulate.h"

#include <functional>
#include <string>
#include <vector>

// How the project assigns a type's values: an array or one of its Enums as
// a value, one of its classes (or Object) as an object, a Variant either
// way, Visual Basic's own value types as values, and any other type as the
// stored type list says.
std::function<AsTypeKind(const std::wstring& type, bool array)> ProjectKinds(
    const std::vector<ProjectModule>& modules, std::function<AsTypeKind(const std::wstring& sAsType)> stored);

struct ImplementRequest {
    std::vector<std::wstring> lines;  // the class
    long moduleKind = kClassModule;
    std::vector<ProjectModule> otherModules;
    // What a type holds where the project does not declare it.
    std::function<AsTypeKind(const std::wstring& sAsType)> kindOf;
    // Procedures the user left out, by the names they would have
    // ("ishape_area", lower case): not written, unmentioned.
    std::set<std::wstring> leaveOut;
};

struct ImplementResult {
    std::wstring refusal;              // why nothing could be done at all; "" otherwise
    std::vector<std::wstring> after;   // the module afterwards
    std::vector<std::wstring> written; // the procedures written ("IShape_Area")
    std::vector<std::wstring> leftOut; // "IShape.Draw: <why>"
    long firstNewProcedure = 0;        // its line in after; 0 when none
};
ImplementResult ImplementInterfaces(const ImplementRequest& request);

struct ExtractRequest {
    std::vector<std::wstring> lines;  // the class
    std::wstring className;
    long moduleKind = kClassModule;
    std::vector<ProjectModule> otherModules;
    long firstLine = 0, lastLine = 0;  // the members whose first line is selected, 1-based; 0: all
    std::function<AsTypeKind(const std::wstring& sAsType)> kindOf;
    // Members the user left out (lower case): not in the interface, unmentioned.
    std::set<std::wstring> leaveOut;
};

struct ExtractResult {
    std::wstring refusal;                 // why nothing could be done; "" otherwise
    std::wstring interfaceName;           // "I" and the class's name
    std::vector<std::wstring> interfaceLines;  // the new class module
    std::vector<std::wstring> extracted;  // the members it holds
    std::vector<std::wstring> leftOut;    // "<member>: <why>"
    ImplementResult implemented;          // the class, implementing it
};
// The class's Public members (or the selected ones) as a new interface,
// which the class then implements by handing over to them.
ExtractResult ExtractInterface(const ExtractRequest& request);
