; Brelinde-Setup.exe: puts Brelinde.scr into the system folder, with an uninstaller and the entry in
; "Programs and Features". Built by desktop/windows/CMakeLists.txt:
;   makensis -INPUTCHARSET UTF8 -DVERSION=1.0.0 -DSCR=Brelinde.scr -DICON=brelinde.ico
;            -DCOPYRIGHT=copyright.txt -DOUTFILE=Brelinde-Setup.exe Brelinde.nsi
;
; Command line (besides NSIS's own /S and /D=folder):
;   /CURRENT=1         also make Brelinde the current user's screensaver (the checkbox; 0 leaves it)
; and for Uninstall.exe (besides /S):
;   /REMOVESETTINGS    also remove the stored settings (the checkbox)
; Exit codes: 0 done, 1 cancelled, 2 stopped (a bad option, a file that could not be written);
; the uninstaller 3010 when Brelinde.scr was running and goes at the next restart. An uninstaller
; started without _?=FOLDER hands over to a copy of itself in %TEMP% and ends at once, with 0.
;
; The installer is a 32-bit program and ships the 32-bit Brelinde.scr: it runs on every Windows
; from 7 on, and on 64-bit Windows it goes where 32-bit screensavers belong, SysWOW64.

Unicode true
SetCompressor /SOLID lzma
ManifestDPIAware true

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh
!include WinVer.nsh
!include x64.nsh
!include Sections.nsh

!macro Required NAME
  !ifndef ${NAME}
    !error "${NAME} is not defined (makensis -D${NAME}=...)"
  !endif
!macroend
!insertmacro Required VERSION
!insertmacro Required SCR
!insertmacro Required ICON
!insertmacro Required COPYRIGHT
!insertmacro Required OUTFILE

!define PRODUCT "Brelinde"
!define PUBLISHER "Brelinde developers"
!define UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Brelinde"
!define DESKTOP_KEY "Control Panel\Desktop"
; Where Brelinde.scr keeps its settings (the Effect and the last dialog page), per user.
!define SETTINGS_KEY "Software\Kaltvor\Kaltvor - Brelinde"
!define VENDOR_KEY "Software\Kaltvor"
!define SPI_SETSCREENSAVEACTIVE 17
!define SPIF_UPDATEINIFILE_SENDCHANGE 3

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES\${PRODUCT}"
; An upgrade goes where the installed version is.
InstallDirRegKey HKLM "${UNINST_KEY}" "InstallLocation"
RequestExecutionLevel admin
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "LegalCopyright" "Copyright 2026 ${PUBLISHER}"

; The real path of the installed file, as a 64-bit program (Explorer, the screensaver host) sees it.
Var ScrDir
Var ScrPath

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_SMALLDESC
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_NOTCHECKED
!define MUI_FINISHPAGE_RUN_TEXT "$(OpenSettings)"
!define MUI_FINISHPAGE_RUN_FUNCTION OpenScreenSaverSettings

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_UNPAGE_FINISH

; The first language is the one for a Windows in neither language.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "German"

LangString NameMain ${LANG_ENGLISH} "Brelinde screensaver"
LangString NameMain ${LANG_GERMAN} "Bildschirmschoner Brelinde"
LangString DescMain ${LANG_ENGLISH} "Brelinde.scr in the system folder, listed in the screensaver settings."
LangString DescMain ${LANG_GERMAN} "Brelinde.scr im Systemordner, in den Bildschirmschoner-Einstellungen zur Wahl."
LangString NameCurrent ${LANG_ENGLISH} "Make it the current screensaver"
LangString NameCurrent ${LANG_GERMAN} "Als aktuellen Bildschirmschoner festlegen"
LangString DescCurrent ${LANG_ENGLISH} "Windows starts Brelinde from now on when the computer is idle (for this user)."
LangString DescCurrent ${LANG_GERMAN} "Windows startet ab jetzt Brelinde, wenn der Computer ruht (für diesen Benutzer)."
LangString OpenSettings ${LANG_ENGLISH} "Open the screensaver settings"
LangString OpenSettings ${LANG_GERMAN} "Bildschirmschoner-Einstellungen öffnen"
LangString NeedsWin7 ${LANG_ENGLISH} "Brelinde needs Windows 7 or later."
LangString NeedsWin7 ${LANG_GERMAN} "Brelinde braucht Windows 7 oder neuer."
LangString BadCurrent ${LANG_ENGLISH} "Unknown value for /CURRENT (0 or 1): "
LangString BadCurrent ${LANG_GERMAN} "Unbekannter Wert für /CURRENT (0 oder 1): "
LangString NotWritten ${LANG_ENGLISH} "Brelinde.scr could not be written (is it running?): "
LangString NotWritten ${LANG_GERMAN} "Brelinde.scr konnte nicht geschrieben werden (läuft er gerade?): "
LangString UnNameMain ${LANG_ENGLISH} "Brelinde screensaver"
LangString UnNameMain ${LANG_GERMAN} "Bildschirmschoner Brelinde"
LangString UnDescMain ${LANG_ENGLISH} "Brelinde.scr, the uninstaller and the entry in Programs and Features."
LangString UnDescMain ${LANG_GERMAN} "Brelinde.scr, das Deinstallationsprogramm und der Eintrag unter Programme und Features."
LangString UnNameSettings ${LANG_ENGLISH} "Stored settings"
LangString UnNameSettings ${LANG_GERMAN} "Gespeicherte Einstellungen"
LangString UnDescSettings ${LANG_ENGLISH} "The chosen transition and the last dialog page (this user's). Kept unless ticked."
LangString UnDescSettings ${LANG_GERMAN} "Der gewählte Übergang und die zuletzt offene Dialogseite (dieses Benutzers). Bleiben, wenn nicht angekreuzt."

; The system folder as a 64-bit program sees it: on 64-bit Windows the 32-bit one, SysWOW64 (this
; 32-bit process's $SYSDIR names System32, which Windows redirects for it alone).
!macro FindScrPath
  ${If} ${RunningX64}
    StrCpy $ScrDir "$WINDIR\SysWOW64"
  ${Else}
    StrCpy $ScrDir "$SYSDIR"
  ${EndIf}
  StrCpy $ScrPath "$ScrDir\Brelinde.scr"
!macroend

; A file's size in bytes into OUT (0 when it cannot be opened).
!macro FileBytes OUT PATH
  StrCpy ${OUT} 0
  ClearErrors
  FileOpen $R9 "${PATH}" r
  ${IfNot} ${Errors}
    FileSeek $R9 0 END ${OUT}
    FileClose $R9
  ${EndIf}
!macroend

Section "$(NameMain)" SecMain
  SectionIn RO
  SetOutPath "$ScrDir"
  SetOverwrite on
  ClearErrors
  File "/oname=Brelinde.scr" "${SCR}"
  ${If} ${Errors}
    ; Ignore was chosen (or silent mode): stop rather than report an old file as installed.
    DetailPrint "$(NotWritten)$ScrPath"
    MessageBox MB_ICONSTOP "$(NotWritten)$ScrPath" /SD IDOK
    SetErrorLevel 2
    Quit
  ${EndIf}

  ; A previous version installed elsewhere leaves nothing behind in its old folder.
  ReadRegStr $0 HKLM "${UNINST_KEY}" "InstallLocation"
  ${If} $0 != ""
  ${AndIf} $0 != $INSTDIR
    Delete "$0\Uninstall.exe"
    Delete "$0\copyright.txt"
    RMDir "$0"
  ${EndIf}

  SetOutPath "$INSTDIR"
  File "/oname=copyright.txt" "${COPYRIGHT}"
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  WriteRegStr HKLM "${UNINST_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINST_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINST_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINST_KEY}" "DisplayIcon" "$ScrPath,0"
  WriteRegStr HKLM "${UNINST_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINST_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINST_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINST_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINST_KEY}" "NoRepair" 1
  ; In KiB, rounded up: the screensaver, the uninstaller and the licence text.
  !insertmacro FileBytes $1 "$ScrPath"
  !insertmacro FileBytes $2 "$INSTDIR\Uninstall.exe"
  !insertmacro FileBytes $3 "$INSTDIR\copyright.txt"
  IntOp $0 $1 + $2
  IntOp $0 $0 + $3
  IntOp $0 $0 + 1023
  IntOp $0 $0 / 1024
  WriteRegDWORD HKLM "${UNINST_KEY}" "EstimatedSize" $0
SectionEnd

; For the user who runs the installer (with an elevation by another account: that account's).
Section /o "$(NameCurrent)" SecCurrent
  WriteRegStr HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE" "$ScrPath"
  WriteRegStr HKCU "${DESKTOP_KEY}" "ScreenSaveActive" "1"
  ; Tells the running session, not only the next logon.
  System::Call 'user32::SystemParametersInfo(i ${SPI_SETSCREENSAVEACTIVE}, i 1, p 0, i ${SPIF_UPDATEINIFILE_SENDCHANGE})'
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecMain} "$(DescMain)"
  !insertmacro MUI_DESCRIPTION_TEXT ${SecCurrent} "$(DescCurrent)"
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Function .onInit
  ${IfNot} ${AtLeastWin7}
    MessageBox MB_ICONSTOP "$(NeedsWin7)" /SD IDOK
    SetErrorLevel 2
    Quit
  ${EndIf}
  !insertmacro FindScrPath
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/CURRENT=" $1
  ${IfNot} ${Errors}
    ${If} $1 == "1"
      !insertmacro SelectSection ${SecCurrent}
    ${ElseIf} $1 == "0"
      !insertmacro UnselectSection ${SecCurrent}
    ${Else}
      MessageBox MB_ICONSTOP "$(BadCurrent)$1" /SD IDOK
      SetErrorLevel 2
      Quit
    ${EndIf}
  ${EndIf}
FunctionEnd

; The native Control Panel (Sysnative is the real System32 for a 32-bit process), whose list holds
; the screensavers of both system folders.
Function OpenScreenSaverSettings
  ${If} ${RunningX64}
    Exec '"$WINDIR\Sysnative\control.exe" desk.cpl,,@screensaver'
  ${Else}
    Exec '"$SYSDIR\control.exe" desk.cpl,,@screensaver'
  ${EndIf}
FunctionEnd

; --- The uninstaller ---

Section "un.$(UnNameMain)" UnSecMain
  SectionIn RO
  ; The current screensaver goes back to none only when it is ours; the timeout and the lock on
  ; resume stay as the user set them.
  ReadRegStr $0 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  ${If} $0 != ""
    StrCpy $3 0
    ${If} $0 == $ScrPath
      StrCpy $3 1
    ${Else}
      ; The same file under another spelling (the short 8.3 form the settings dialog may write).
      GetFullPathName /SHORT $1 "$0"
      GetFullPathName /SHORT $2 "$ScrPath"
      ${If} $1 != ""
      ${AndIf} $1 == $2
        StrCpy $3 1
      ${EndIf}
    ${EndIf}
    ${If} $3 == 1
      DeleteRegValue HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
    ${EndIf}
  ${EndIf}

  ClearErrors
  Delete "$ScrPath"
  ${If} ${Errors}
    ; A running show or preview holds the file. It moves aside, so that its name is free for a new
    ; install at once, and goes at the next restart; a silent run says so with the exit code
    ; Windows' installers use for that, 3010.
    GetTempFileName $0 "$ScrDir"
    Delete "$0"
    ClearErrors
    Rename "$ScrPath" "$0"
    ${If} ${Errors}
      Delete /REBOOTOK "$ScrPath"
    ${Else}
      Delete /REBOOTOK "$0"
    ${EndIf}
    ${If} ${RebootFlag}
      SetErrorLevel 3010
    ${EndIf}
  ${EndIf}
  Delete "$INSTDIR\copyright.txt"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINST_KEY}"
  ; The show's log and its picture folders' catalogues are its own, not the user's settings.
  Delete "$LOCALAPPDATA\${PRODUCT}\Brelinde.log"
  Delete "$LOCALAPPDATA\${PRODUCT}\Brelinde.log.1"
  Delete "$LOCALAPPDATA\${PRODUCT}\folder-*.catalogue"
  ; The folder of a show's recovery notes, when no show left any.
  RMDir "$LOCALAPPDATA\${PRODUCT}"
SectionEnd

Section /o "un.$(UnNameSettings)" UnSecSettings
  DeleteRegKey HKCU "${SETTINGS_KEY}"
  DeleteRegKey /ifempty HKCU "${VENDOR_KEY}"
  Delete "$LOCALAPPDATA\${PRODUCT}\*.journal"
  RMDir "$LOCALAPPDATA\${PRODUCT}"
SectionEnd

!insertmacro MUI_UNFUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${UnSecMain} "$(UnDescMain)"
  !insertmacro MUI_DESCRIPTION_TEXT ${UnSecSettings} "$(UnDescSettings)"
!insertmacro MUI_UNFUNCTION_DESCRIPTION_END

Function un.onInit
  !insertmacro FindScrPath
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/REMOVESETTINGS" $1
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${UnSecSettings}
  ${EndIf}
FunctionEnd
