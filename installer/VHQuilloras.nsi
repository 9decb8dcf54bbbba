; The setup program of VH Quilloras: installs for the current user without
; administrator rights, or for all users after asking for them.
;   makensis -DDIST=<folder with the program's files> -DICON=<the program's icon>
;            -DOUTFILE=<setup.exe> VHQuilloras.nsi
; -DWITHOUT_32BIT_ADDIN builds a setup for machines that run no 32-bit
; programs (the tests here), which carries the 64-bit add-in only.

Unicode true
; LogicLib leaves labels unused in the uninstaller's copies of shared code.
!pragma warning disable 6012
!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include nsDialogs.nsh
!include x64.nsh
!include WinMessages.nsh

!define PRODUCT "VH Quilloras"
!define VERSION "1998.05.10"
!define PUBLISHER "Varnholt, Inc."
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\VH Quilloras"
!define SETTINGS_KEY "Software\Varnholt\VH Quillora"
!define ADDIN_SETTINGS_KEY "Software\VB and VBA Program Settings\VHQ"
!define CAPTION " VH Quilloras"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
SetCompressor /SOLID lzma
ManifestDPIAware true
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion 1998.5.0.10
VIAddVersionKey ProductName "${PRODUCT}"
VIAddVersionKey CompanyName "${PUBLISHER}"
VIAddVersionKey FileDescription "${PRODUCT} Setup"
VIAddVersionKey FileVersion "${VERSION}"
VIAddVersionKey ProductVersion "${VERSION}"
VIAddVersionKey LegalCopyright "${PUBLISHER}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING

Var AllUsers          ; 1: for all users, in Program Files, registered per machine
Var ScopeAll          ; the page's radio button
Var RemoveSettings    ; uninstaller: 1 removes the user's settings too
Var RemoveBox

Page custom ScopePage ScopeLeave
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\VHQuillora.exe"
!insertmacro MUI_PAGE_FINISH

UninstPage custom un.SettingsPage un.SettingsLeave
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

; ---------------------------------------------------------------------------
; Shared by setup and uninstaller.

!macro IsAdmin result
    UserInfo::GetAccountType
    Pop ${result}
!macroend

; Asks a running generator to close (as its close box does) and waits for
; it; a generator that stays is reported: files half replaced or left
; behind would be worse.
!macro CloseGenerator un
Function ${un}CloseGenerator
    StrCpy $R9 0
    ${Do}
        FindWindow $R8 "" "${CAPTION}"
        ${If} $R8 == 0
            Return
        ${EndIf}
        ${If} $R9 == 0
            SendMessage $R8 ${WM_CLOSE} 0 0 /TIMEOUT=2000
        ${EndIf}
        Sleep 250
        IntOp $R9 $R9 + 1
        ${If} $R9 >= 20
            MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
                "${PRODUCT} is still running. Close it, then press Retry." /SD IDCANCEL IDRETRY +3
            SetErrorLevel 3
            Quit
            StrCpy $R9 0
        ${EndIf}
    ${Loop}
FunctionEnd
!macroend
!insertmacro CloseGenerator ""
!insertmacro CloseGenerator "un."

; Runs regsvr32 of the DLL's own bitness on it, with the given options.
!macro RegisterDll options dll bits
!if ${bits} == 64
    ${If} ${RunningX64}
        ${DisableX64FSRedirection}
        ExecWait '"$SYSDIR\regsvr32.exe" /s ${options} "$INSTDIR\${dll}"'
        ${EnableX64FSRedirection}
    ${EndIf}
!else
    ${If} ${RunningX64}
        ExecWait '"$WINDIR\SysWOW64\regsvr32.exe" /s ${options} "$INSTDIR\${dll}"'
    ${Else}
        ExecWait '"$SYSDIR\regsvr32.exe" /s ${options} "$INSTDIR\${dll}"'
    ${EndIf}
!endif
!macroend

; Starts this program again with administrator rights and ends this one.
!macro Elevate arguments
    ExecShellWait "runas" "$EXEPATH" "${arguments}"
    Quit
!macroend

; ---------------------------------------------------------------------------
; Setup.

Function .onInit
    StrCpy $AllUsers 0
    ${GetParameters} $R0
    ClearErrors
    ${GetOptions} $R0 "/AllUsers" $R1
    ${IfNot} ${Errors}
        StrCpy $AllUsers 1
    ${EndIf}
    Call ApplyScope
FunctionEnd

Function ApplyScope
    ${If} $AllUsers == 1
        !insertmacro IsAdmin $R2
        ${If} $R2 != "Admin"
            ${GetParameters} $R0
            !insertmacro Elevate "/AllUsers $R0"
        ${EndIf}
        SetShellVarContext all
        ; A folder given with /D stays.
        ${If} $INSTDIR == "$LOCALAPPDATA\Programs\${PRODUCT}"
            StrCpy $INSTDIR "$PROGRAMFILES\${PRODUCT}"
        ${EndIf}
    ${Else}
        SetShellVarContext current
    ${EndIf}
FunctionEnd

Function ScopePage
    !insertmacro MUI_HEADER_TEXT "Who uses ${PRODUCT}?" "Install it for yourself, or for everyone on this computer."
    nsDialogs::Create 1018
    Pop $R0
    ${NSD_CreateRadioButton} 0 0 100% 12u "Only for &me (no administrator rights needed)"
    Pop $R1
    ${NSD_CreateRadioButton} 0 20u 100% 12u "For &all users, also for the Visual Basic 5 and 6 IDEs (asks for administrator rights)"
    Pop $ScopeAll
    ${If} $AllUsers == 1
        ${NSD_Check} $ScopeAll
    ${Else}
        ${NSD_Check} $R1
    ${EndIf}
    nsDialogs::Show
FunctionEnd

Function ScopeLeave
    ${NSD_GetState} $ScopeAll $R0
    ${If} $R0 == ${BST_CHECKED}
        StrCpy $AllUsers 1
    ${Else}
        StrCpy $AllUsers 0
    ${EndIf}
    Call ApplyScope
FunctionEnd

Section "Install"
    Call CloseGenerator
    SetOutPath "$INSTDIR"
    File "${DIST}\VHQuillora.exe"
!ifdef WITHOUT_32BIT_ADDIN
!if /FileExists "${DIST}\VHQ.dll"
    File "${DIST}\VHQ.dll"
!endif
!else
    File "${DIST}\VHQ.dll"
!endif
    File "${DIST}\VHQ64.dll"
    File "${DIST}\Readme.doc"
    WriteUninstaller "$INSTDIR\Uninstall.exe"
    CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\VHQuillora.exe" "" "$INSTDIR\VHQuillora.exe" 0 \
        SW_SHOWNORMAL "" "Property statements for Visual Basic class modules"

    ; The add-in list entry counts as ours only if registering made it.
    ReadINIStr $R3 "$WINDIR\VBAddin.INI" "Add-Ins32" "VHQ.Connect"
    ; The DLLs register themselves: their classes, their type library and
    ; the VBA editor's add-in key of their bitness.
    ${If} $AllUsers == 1
        !insertmacro RegisterDll "" "VHQ.dll" 32
        !insertmacro RegisterDll "" "VHQ64.dll" 64
    ${Else}
        !insertmacro RegisterDll "/n /i:user" "VHQ.dll" 32
        !insertmacro RegisterDll "/n /i:user" "VHQ64.dll" 64
    ${EndIf}
    ReadINIStr $R4 "$WINDIR\VBAddin.INI" "Add-Ins32" "VHQ.Connect"
    ; Only Visual Basic 5 needs that file, and a user may not write it.
    ${If} $R4 == ""
        DetailPrint "Visual Basic 5's add-in list (VBAddin.INI in the Windows folder) could not be written;"
        DetailPrint "Visual Basic 6 and the VBA editor list the add-in. For Visual Basic 5, install for all users."
    ${EndIf}
    ReadRegDWORD $R5 SHCTX "${UNINSTALL_KEY}" "MadeAddInListEntry"
    ${If} $R3 == ""
    ${AndIf} $R4 != ""
        StrCpy $R5 1
    ${EndIf}
    ${If} $R5 == ""
        StrCpy $R5 0
    ${EndIf}

    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\VHQuillora.exe,0"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "MadeAddInListEntry" $R5
    ${GetSize} "$INSTDIR" "/S=0K" $R6 $R7 $R8
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $R6
SectionEnd

; ---------------------------------------------------------------------------
; Uninstaller.

Function un.onInit
    StrCpy $RemoveSettings 0
    ${GetParameters} $R0
    ClearErrors
    ${GetOptions} $R0 "/RemoveSettings" $R1
    ${IfNot} ${Errors}
        StrCpy $RemoveSettings 1
    ${EndIf}
    ; Installed for all users when the machine's entry names this folder.
    StrCpy $AllUsers 0
    ReadRegStr $R2 HKCU "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $R2 != $INSTDIR
        ReadRegStr $R2 HKLM "${UNINSTALL_KEY}" "InstallLocation"
        ${If} $R2 == $INSTDIR
            StrCpy $AllUsers 1
            !insertmacro IsAdmin $R3
            ${If} $R3 != "Admin"
                !insertmacro Elevate "$R0"
            ${EndIf}
        ${EndIf}
    ${EndIf}
    ${If} $AllUsers == 1
        SetShellVarContext all
    ${Else}
        SetShellVarContext current
    ${EndIf}
FunctionEnd

Function un.SettingsPage
    !insertmacro MUI_HEADER_TEXT "Remove ${PRODUCT}" "The program, its add-in and its entries are removed."
    nsDialogs::Create 1018
    Pop $R0
    ${NSD_CreateLabel} 0 0 100% 24u "Your type list, options and window placement stay, so that they are there again if you install ${PRODUCT} once more."
    Pop $R1
    ${NSD_CreateCheckBox} 0 30u 100% 12u "Also &remove my settings"
    Pop $RemoveBox
    nsDialogs::Show
FunctionEnd

Function un.SettingsLeave
    ${NSD_GetState} $RemoveBox $R0
    ${If} $R0 == ${BST_CHECKED}
        StrCpy $RemoveSettings 1
    ${EndIf}
FunctionEnd

Section "Uninstall"
    Call un.CloseGenerator
    ${If} $AllUsers == 1
        !insertmacro RegisterDll "/u" "VHQ.dll" 32
        !insertmacro RegisterDll "/u" "VHQ64.dll" 64
    ${Else}
        !insertmacro RegisterDll "/n /u /i:user" "VHQ.dll" 32
        !insertmacro RegisterDll "/n /u /i:user" "VHQ64.dll" 64
    ${EndIf}
    ; The add-in list entry goes only if we made it and it is as we left it.
    ReadRegDWORD $R0 SHCTX "${UNINSTALL_KEY}" "MadeAddInListEntry"
    ReadINIStr $R1 "$WINDIR\VBAddin.INI" "Add-Ins32" "VHQ.Connect"
    ${If} $R0 == 1
    ${AndIf} $R1 == "0"
        DeleteINIStr "$WINDIR\VBAddin.INI" "Add-Ins32" "VHQ.Connect"
    ${EndIf}

    Delete "$INSTDIR\VHQuillora.exe"
    Delete "$INSTDIR\VHQ.dll"
    Delete "$INSTDIR\VHQ64.dll"
    Delete "$INSTDIR\Readme.doc"
    Delete "$INSTDIR\Uninstall.exe"
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\${PRODUCT}.lnk"

    ${If} $RemoveSettings == 1
        DeleteRegKey HKCU "${SETTINGS_KEY}"
        DeleteRegKey /ifempty HKCU "Software\Varnholt"
        DeleteRegKey HKCU "${ADDIN_SETTINGS_KEY}"
    ${EndIf}
    DeleteRegKey SHCTX "${UNINSTALL_KEY}"
SectionEnd
