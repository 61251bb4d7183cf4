; The viewer's installer of the shipped 32-bit client, built by the `installer` target of
; build/win32 from the stripped release executable. The build passes the inputs as defines:
;   VERSION (1.0.2), CLIENT_EXE, CLIENT_INI, ICON, OUTFILE
; /S installs silently, /D=FOLDER (last on the command line) chooses the folder.
Unicode true
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh

!define PRODUCT "霁川在线直播"
!define PUBLISHER "Jichuan"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
; The name the client gives its start-up shortcut when client.ini names no other place.
!define STARTUP_LINK "霁川tv.lnk"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES\${PRODUCT}"
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails show
ShowUninstDetails show

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_COMPONENTSPAGE_NODESC
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "SimpChinese"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "FileDescription" "${PRODUCT} ${VERSION} 安装程序"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "LegalCopyright" "${PUBLISHER}"

Section "${PRODUCT}" SecProgram
  SectionIn RO
  ; Shortcuts for every user of the machine, as the program folder is.
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File "/oname=jichuan.exe" "${CLIENT_EXE}"
  File "/oname=client.ini" "${CLIENT_INI}"
  WriteUninstaller "$INSTDIR\uninst.exe"
  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk" "$INSTDIR\jichuan.exe"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\卸载${PRODUCT}.lnk" "$INSTDIR\uninst.exe"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  ; A negative index names the icon by its resource id.
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\jichuan.exe,-129"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninst.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninst.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "桌面快捷方式" SecDesktop
  SetShellVarContext all
  CreateShortcut "$DESKTOP\${PRODUCT}.lnk" "$INSTDIR\jichuan.exe"
SectionEnd

Section "Uninstall"
  ; The start-up shortcut is made by the settings window, where client.ini says (".lnk" added to
  ; a name without it, as the client does), else in the current user's Startup folder. Read
  ; before client.ini goes.
  ReadINIStr $0 "$INSTDIR\client.ini" "deployment" "StartupShortcut"
  ${If} $0 == ""
    SetShellVarContext current
    Delete "$SMSTARTUP\${STARTUP_LINK}"
  ${Else}
    StrCpy $1 $0 "" -4
    ; StrCmp compares without case, as the client's check of the name does.
    ${If} $1 != ".lnk"
      StrCpy $0 "$0.lnk"
    ${EndIf}
    Delete "$0"
  ${EndIf}
  ; The viewer's two settings files stay. The client makes this folder for them where drive D
  ; is missing; it goes only when nothing is in it.
  SetShellVarContext current
  RMDir "$APPDATA\${PRODUCT}"

  SetShellVarContext all
  Delete "$DESKTOP\${PRODUCT}.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\卸载${PRODUCT}.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}"
  Delete "$INSTDIR\jichuan.exe"
  Delete "$INSTDIR\client.ini"
  Delete "$INSTDIR\uninst.exe"
  ; Only when empty: files the viewer put there are not ours to remove.
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
