; The TavrinComm installer for one Windows architecture: the library and its simulator DLL, the
; control panel and the tavrin tool, and the developer kit (header, import libraries, CMake
; package, example), under Program Files\Norvane\TavrinComm.
;
; Made by make-packages.sh, which stages the files with `cmake --install` and defines:
;   VERSION         the version record of the library, a.b.c.d
;   ARCH            x64 (a 64-bit installer for 64-bit Windows) or x86 (32-bit files, for 32-bit
;                   hosts, in Program Files (x86) on a 64-bit Windows)
;   STAGING         the staging folder; makensis runs inside it
;   INSTALL_LIST    SetOutPath and File lines, one File per staged file
;   UNINSTALL_LIST  a Delete line per staged file, then an RMDir line per folder, deepest first
;   OUTFILE         the installer to write
;
; Runs silently with /S (and takes /D=folder). The uninstaller removes the files of the list,
; the shortcut and the "Apps & features" entry, and folders only once they are empty. The
; meter names that users gave (HKEY_CURRENT_USER\Software\Norvane\TavrinComm) stay.

!if ${ARCH} == x64
    Target amd64-unicode
    !define PROGRAM_FILES "$PROGRAMFILES64"
    !define ARCH_NAME "64-bit"
!else if ${ARCH} == x86
    Target x86-unicode
    !define PROGRAM_FILES "$PROGRAMFILES"
    !define ARCH_NAME "32-bit"
!else
    !error "ARCH must be x64 or x86"
!endif

!include FileFunc.nsh
!include LogicLib.nsh

!define PUBLISHER "Norvane"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\TavrinComm"
!define UNINSTALLER "Uninstall.exe"
!define PANEL "QX7300ControlPanel.exe"
!define PANEL_SHORTCUT "$SMPROGRAMS\LED Photavo Control Panel.lnk"
; The vendor's USB driver library, which the library loads from the system folder. In a 32-bit
; installer on 64-bit Windows $SYSDIR leads to SysWOW64, where the 32-bit one is.
!define DRIVER "ftd2xx.dll"

Name "TavrinComm ${VERSION} (${ARCH_NAME})"
OutFile "${OUTFILE}"
InstallDir "${PROGRAM_FILES}\Norvane\TavrinComm"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
ManifestDPIAware true
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}"
VIAddVersionKey "ProductName" "TavrinComm"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "FileDescription" "TavrinComm ${VERSION} setup (${ARCH_NAME})"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "Copyright Norvane"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; Shortcuts for every user, as the files are.
Function .onInit
    SetShellVarContext all
FunctionEnd

Function un.onInit
    SetShellVarContext all
FunctionEnd

Section "TavrinComm"
    !include "${INSTALL_LIST}"
    WriteUninstaller "$INSTDIR\${UNINSTALLER}"

    !if /FileExists "${STAGING}/${PANEL}"
        CreateShortcut "${PANEL_SHORTCUT}" "$INSTDIR\${PANEL}"
        WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${PANEL}"
    !endif

    ; The entry of "Apps & features".
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "TavrinComm (${ARCH_NAME})"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0

    ; Without the vendor's driver the library finds no meter; everything else works.
    ${IfNot} ${FileExists} "$SYSDIR\${DRIVER}"
        DetailPrint "The meter's USB driver (${DRIVER}) was not found."
        MessageBox MB_OK|MB_ICONINFORMATION "The meter's USB driver was not found on this \
            computer ($SYSDIR\${DRIVER}).$\r$\n$\r$\nInstall the meter's driver before you \
            connect the meter. TavrinComm is installed and works with the meter once the \
            driver is there." /SD IDOK
    ${EndIf}
SectionEnd

Section "Uninstall"
    Delete "${PANEL_SHORTCUT}"
    !include "${UNINSTALL_LIST}"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
    Delete "$INSTDIR\${UNINSTALLER}"
    RMDir "$INSTDIR"
    ; The publisher's folder, when the installer made it and nothing else is left in it.
    ${GetParent} "$INSTDIR" $0
    ${GetFileName} "$0" $1
    ${If} $1 == "Norvane"
        RMDir "$0"
    ${EndIf}
SectionEnd
