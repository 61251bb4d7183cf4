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
  ; The outermost folder this install makes (a chosen folder may lie in new folders too), so
  ; that the uninstaller removes them again; "" when the folder was there already.
  StrCpy $R0 "$INSTDIR"
  StrCpy $R1 ""
  ${DoUntil} ${FileExists} "$R0\*.*"
    StrCpy $R1 "$R0"
    ${GetParent} "$R0" $R0
  ${LoopUntil} $R0 == ""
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
  WriteRegStr HKLM "${UNINSTALL_KEY}" "MadeFolder" "$R1"
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "桌面快捷方式" SecDesktop
  SetShellVarContext all
  CreateShortcut "$DESKTOP\${PRODUCT}.lnk" "$INSTDIR\jichuan.exe"
SectionEnd

; client.ini is GBK whatever the system's code page, which the profile functions follow for an
; 8-bit file: it is read as GBK here and handed to them as UTF-16. $0: StartupShortcut's value.
Function un.StartupShortcutSetting
  StrCpy $0 ""
  System::Call 'kernel32::CreateFileW(w "$INSTDIR\client.ini", i 0x80000000, i 1, p 0, i 3, i 0, p 0) p .r1'
  ${If} $1 = -1
    Return
  ${EndIf}
  System::Alloc 65536
  Pop $2
  System::Call 'kernel32::ReadFile(p r1, p r2, i 65536, *i .r3, p 0)'
  System::Call 'kernel32::CloseHandle(p r1)'
  System::Alloc 131074
  Pop $4
  System::Call '*$4(&i2 0xFEFF)'
  IntOp $5 $4 + 2
  System::Call 'kernel32::MultiByteToWideChar(i 936, i 0, p r2, i r3, p r5, i 65536) i .r6'
  IntOp $6 $6 * 2
  IntOp $6 $6 + 2
  InitPluginsDir
  System::Call 'kernel32::CreateFileW(w "$PLUGINSDIR\client.ini", i 0x40000000, i 0, p 0, i 2, i 0, p 0) p .r1'
  System::Call 'kernel32::WriteFile(p r1, p r4, i r6, *i .r7, p 0)'
  System::Call 'kernel32::CloseHandle(p r1)'
  System::Free $2
  System::Free $4
  ReadINIStr $0 "$PLUGINSDIR\client.ini" "deployment" "StartupShortcut"
FunctionEnd

Section "Uninstall"
  ; The start-up shortcut is made by the settings window, where client.ini says (".lnk" added to
  ; a name without it, as the client does), else in the current user's Startup folder. Read
  ; before client.ini goes.
  Call un.StartupShortcutSetting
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
  ; Only when empty: files the viewer put there are not ours to remove. So are the folders the
  ; install made around it, up to the outermost.
  ReadRegStr $R1 HKLM "${UNINSTALL_KEY}" "MadeFolder"
  StrCpy $R0 "$INSTDIR"
  ${DoUntil} $R1 == ""
    RMDir "$R0"
    ${If} $R0 == $R1
      ${Break}
    ${EndIf}
    ${GetParent} "$R0" $R0
  ${LoopUntil} $R0 == ""
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  ; The client asks for the browser control's current document mode under its own file name at
  ; its first start: that value goes with it, and its key once nothing else is in it.
  DeleteRegValue HKCU "Software\Microsoft\Internet Explorer\Main\FeatureControl\FEATURE_BROWSER_EMULATION" "jichuan.exe"
  DeleteRegKey /ifempty HKCU "Software\Microsoft\Internet Explorer\Main\FeatureControl\FEATURE_BROWSER_EMULATION"
  ; The uninstaller runs from a copy in a temporary folder, which it queued for removal at the
  ; next start before the copy in it: queued once more after the copy, the folder goes too.
  ${If} $EXEDIR != $INSTDIR
    RMDir /REBOOTOK "$EXEDIR"
  ${EndIf}
SectionEnd
