; The Windows installer of Orvanta, built by makensis from the staged programs (dist/windows/CMakeLists.txt):
;   makensis -DSTAGE=DIR -DOUT_FILE=FILE -DVERSION=X.Y.Z orvanta.nsi
; A 64-bit installer: Debian's 32-bit stubs install nothing under a 64-bit-only Wine, and the programs
; are 64-bit. Installs into Program Files\Orvanta, registers the stand-in layout application's COM
; server when it is part of the build, adds a Start-menu shortcut and an uninstaller.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma

!ifndef STAGE | OUT_FILE | VERSION
  !error "STAGE, OUT_FILE and VERSION must be given with -D"
!endif

!define PRODUCT "Orvanta"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Orvanta"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUT_FILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
RequestExecutionLevel admin
ShowInstDetails show
ShowUninstDetails show

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Orvanta"
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File "${STAGE}\orvanta.exe"
  File "${STAGE}\orvanta-ruby.exe"
!if /FileExists "${STAGE}\orvanta-host.exe"
  ; Its type library is a resource of the program, registered from there.
  File "${STAGE}\orvanta-host.exe"
!endif
  SetOutPath "$INSTDIR\docs"
  File "${STAGE}\docs\*.*"

  WriteUninstaller "$INSTDIR\Uninstall.exe"
!if /FileExists "${STAGE}\orvanta-host.exe"
  ; The stand-in registers its ProgID, class and type library itself.
  ExecWait '"$INSTDIR\orvanta-host.exe" /RegServer' $0
  StrCmp $0 0 +2
    DetailPrint "orvanta-host.exe /RegServer failed with exit code $0"
!endif

  ; The working folder of the shortcut is the user's documents: the exchange file is written into
  ; the current folder, which must be writable.
  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  SetOutPath "$DOCUMENTS"
  CreateShortCut "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk" "$INSTDIR\orvanta.exe" "" "$INSTDIR\orvanta.exe" 0
  CreateShortCut "$SMPROGRAMS\${PRODUCT}\Uninstall ${PRODUCT}.lnk" "$INSTDIR\Uninstall.exe"

  SetRegView 64
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Orvanta team"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\orvanta.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  IfFileExists "$INSTDIR\orvanta-host.exe" 0 +2
    ExecWait '"$INSTDIR\orvanta-host.exe" /UnregServer'
  Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\Uninstall ${PRODUCT}.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}"
  Delete "$INSTDIR\orvanta.exe"
  Delete "$INSTDIR\orvanta-ruby.exe"
  Delete "$INSTDIR\orvanta-host.exe"
  RMDir /r "$INSTDIR\docs"
  Delete "$INSTDIR\Uninstall.exe"
  ; Only when empty: files the user put there stay.
  RMDir "$INSTDIR"
  SetRegView 64
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
