; Kessaria's installer: a per-user install without administrator rights into
; %LOCALAPPDATA%\Programs\Kessaria, a Start-menu shortcut and an uninstaller.
; makensis -DVERSION=<x.y.z> -DVERSION_QUAD=<x.y.z.0> -DSTAGE=<unpacked game> -DICON=<.ico>
;          -DOUTFILE=<setup.exe> kessaria.nsi
; The player's own files beside the game (config.ini, hisc.sav) are never part of the package.
; The uninstaller asks before removing them; a silent uninstall (/S) keeps them, so that no
; scripted removal or reinstall ever loses a best score.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!include "MUI2.nsh"
!include "LogicLib.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Kessaria"

Name "Kessaria"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Kessaria"
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${VERSION_QUAD}"
VIAddVersionKey /LANG=1033 "ProductName" "Kessaria"
VIAddVersionKey /LANG=1033 "FileDescription" "Kessaria installer"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Kessaria developers"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\kessaria.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Play Kessaria now"
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Section "Kessaria"
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File /r "${STAGE}\*.*"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; The shortcut's working folder is the current output path: the game's own folder.
  SetOutPath "$INSTDIR"
  CreateShortCut "$SMPROGRAMS\Kessaria.lnk" "$INSTDIR\kessaria.exe" "" "$INSTDIR\kessaria.exe" 0

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Kessaria"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Kessaria developers"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\kessaria.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  Delete "$SMPROGRAMS\Kessaria.lnk"
  Delete "$INSTDIR\kessaria.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\LICENSE-ART.txt"
  RMDir /r "$INSTDIR\res"
  RMDir /r "$INSTDIR\licences"
  ${If} ${FileExists} "$INSTDIR\config.ini"
  ${OrIf} ${FileExists} "$INSTDIR\hisc.sav"
    MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 \
      "Also remove your settings and best scores (config.ini, hisc.sav)?" /SD IDNO IDNO keep
    Delete "$INSTDIR\config.ini"
    Delete "$INSTDIR\hisc.sav"
    keep:
  ${EndIf}
  Delete "$INSTDIR\uninstall.exe"
  ; Only when nothing of the player's is left.
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
