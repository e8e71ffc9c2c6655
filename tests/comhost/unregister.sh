#!/bin/sh
# /UnregServer removes orvanta-host.exe's classes, and leaves "InDesign.Application" alone when it
# names another class (the layout application's own registration):
#   unregister.sh WINE_RUN ORVANTA_HOST_EXE
set -u
run=$1 host=$2
classes='HKLM\Software\Classes'
other='{00000000-1111-2222-3333-444444444444}'
fail() { echo "FAIL: $* (exit status $?)"; exit 1; }
"$run" "$host" /RegServer || fail "/RegServer"
"$run" reg add "$classes\\InDesign.Application\\CLSID" /ve /d "$other" /f >/dev/null || fail "reg add"
"$run" "$host" /UnregServer || fail "/UnregServer"
"$run" reg query "$classes\\InDesign.Application\\CLSID" /ve | grep -q -- "$other" ||
  fail "the other class's InDesign.Application was removed"
"$run" reg delete "$classes\\InDesign.Application" /f >/dev/null
for key in 'Orvanta.LayoutHost' 'CLSID\{22760807-EDA1-434B-AC11-982CCB0D5D84}' \
           'CLSID\{C7D0EA79-936E-458F-A8E0-B3418C64E083}' 'TypeLib\{3269C0BD-515A-42E1-B642-4685E2CA7B54}'; do
  if "$run" reg query "$classes\\$key" >/dev/null 2>&1; then fail "$key is still registered"; fi
done
# Unregistering what is not registered is no error.
"$run" "$host" /UnregServer || fail "a second /UnregServer"
echo "orvanta-host.exe /UnregServer removed its registration and kept the other class's"
