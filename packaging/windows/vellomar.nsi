; The installer of Vellomar for 64-bit Windows: per user, without administrator
; rights; a Start-menu entry, Vellomar in Explorer's Open with for .txt files, and an
; uninstaller that takes all of it away again. Built by packaging/windows/CMakeLists.txt
; (makensis -DVERSION=... -DFILES=<folder> -DOUTFILE=<installer>).
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma

!include "MUI2.nsh"

Name "Vellomar"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\Vellomar"
ShowInstDetails nevershow
ShowUninstDetails nevershow

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Vellomar"
!define APPLICATION_KEY "Software\Classes\Applications\vellomar.exe"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\vellomar.exe"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "SimpChinese"
!insertmacro MUI_LANGUAGE "English"

Section
    SetShellVarContext current
    SetOutPath "$INSTDIR"
    File "${FILES}\vellomar.exe"
    File "${FILES}\vellomar-cli.exe"
    File "${FILES}\readme.txt"
    File "${FILES}\LICENSE.txt"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateShortcut "$SMPROGRAMS\Vellomar.lnk" "$INSTDIR\vellomar.exe"
    ; Explorer's Open with, for .txt files.
    WriteRegStr HKCU "${APPLICATION_KEY}" "FriendlyAppName" "Vellomar"
    WriteRegStr HKCU "${APPLICATION_KEY}\SupportedTypes" ".txt" ""
    WriteRegStr HKCU "${APPLICATION_KEY}\shell\open\command" "" '"$INSTDIR\vellomar.exe" "%1"'
    WriteRegStr HKCU "Software\Classes\.txt\OpenWithList\vellomar.exe" "" ""
    ; Apps and features.
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Vellomar"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\vellomar.exe"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
    SetShellVarContext current
    Delete "$INSTDIR\vellomar.exe"
    Delete "$INSTDIR\vellomar-cli.exe"
    Delete "$INSTDIR\readme.txt"
    Delete "$INSTDIR\LICENSE.txt"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\Vellomar.lnk"
    DeleteRegKey HKCU "${APPLICATION_KEY}"
    DeleteRegKey HKCU "Software\Classes\.txt\OpenWithList\vellomar.exe"
    DeleteRegKey /ifempty HKCU "Software\Classes\.txt\OpenWithList"
    DeleteRegKey /ifempty HKCU "Software\Classes\.txt"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
