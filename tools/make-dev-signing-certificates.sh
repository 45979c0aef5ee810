#!/bin/sh
# Makes the development material for installer signatures in the folder given as the first
# argument, with the openssl program given as the second (default: the one on PATH):
#   code-signing-root.pem             the development code-signing root; a plain build compiles it
#                                     in as its only installer trust anchor
#   code-signing.pem, code-signing.key   a code-signing certificate under it (codeSigning usage),
#                                     for quarnel-sign
#   tsa.pem, tsa.key                  a time-stamping authority under it (critical timeStamping
#                                     usage), for the development service's /tsa
#   code-signing-root.key             the root's key (owner-only), with which the whole-session tests
#                                     issue expired and wrong-usage certificates under the root;
#                                     like every development value it is trusted only by a plain
#                                     build
# Files appear together (written beside, then moved). Nothing here enters git.
set -eu
out=$1
openssl=${2:-openssl}
mkdir -p "$out"
work=$(mktemp -d "$out/.signing-XXXXXX")
trap 'rm -rf "$work"' EXIT

cat >"$work/code-signing.ext" <<'EXT'
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature
extendedKeyUsage = codeSigning
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
EXT
cat >"$work/tsa.ext" <<'EXT'
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature
extendedKeyUsage = critical, timeStamping
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
EXT

"$openssl" req -x509 -newkey rsa:3072 -nodes -sha256 -days 3650 \
    -keyout "$work/root.key" -out "$work/code-signing-root.pem" \
    -subj "/CN=Quarnel Development Code Signing Root" \
    -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null

# issue <name> <common name> <days>
issue() {
    "$openssl" req -newkey rsa:2048 -nodes -sha256 -keyout "$work/$1.key" -out "$work/$1.csr" \
        -subj "/CN=$2" 2>/dev/null
    "$openssl" x509 -req -sha256 -days "$3" -in "$work/$1.csr" -CA "$work/code-signing-root.pem" \
        -CAkey "$work/root.key" -set_serial "0x$("$openssl" rand -hex 16)" \
        -extfile "$work/$1.ext" -out "$work/$1.pem" 2>/dev/null
}

issue code-signing "Quarnel Development Code Signing" 825
issue tsa "Quarnel Development Time Stamping" 3650

mv "$work/root.key" "$work/code-signing-root.key"
chmod 600 "$work/code-signing.key" "$work/tsa.key" "$work/code-signing-root.key"
for name in code-signing.key code-signing.pem tsa.key tsa.pem code-signing-root.key \
    code-signing-root.pem; do
    mv "$work/$name" "$out/$name"
done
