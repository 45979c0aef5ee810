#!/bin/sh
# Makes the development service's certificates in the folder given as the first argument, with the
# openssl program given as the second (default: the one on PATH):
#   dev-ca.pem                        the development CA that a plain build trusts
#   server.pem, server.key            its server certificate for localhost and 127.0.0.1
#   untrusted-ca.pem                  a second CA that no build trusts
#   untrusted-server.pem/.key         a server certificate from it, for tests of a refused peer
# The CA keys are removed once the certificates are signed. Nothing here enters git.
set -eu
out=$1
openssl=${2:-openssl}
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/server.ext" <<'EXT'
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature, keyEncipherment
extendedKeyUsage = serverAuth
subjectAltName = DNS:localhost, IP:127.0.0.1
EXT

# make_ca <name> <common name>
make_ca() {
    "$openssl" req -x509 -newkey rsa:2048 -nodes -sha256 -days 3650 \
        -keyout "$work/$1.key" -out "$work/$1.pem" -subj "/CN=$2" \
        -addext "basicConstraints=critical,CA:TRUE" \
        -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
}

# make_server <ca name> <output name>
make_server() {
    "$openssl" req -newkey rsa:2048 -nodes -sha256 -keyout "$work/$2.key" -out "$work/$2.csr" \
        -subj "/CN=localhost" 2>/dev/null
    "$openssl" x509 -req -sha256 -days 825 -in "$work/$2.csr" -CA "$work/$1.pem" \
        -CAkey "$work/$1.key" -set_serial "0x$("$openssl" rand -hex 16)" \
        -extfile "$work/server.ext" -out "$work/$2.pem" 2>/dev/null
}

make_ca dev-ca "Quarnel Development CA"
make_server dev-ca server
make_ca untrusted-ca "Quarnel Untrusted Test CA"
make_server untrusted-ca untrusted-server

for name in untrusted-ca server untrusted-server; do
    cp "$work/$name.pem" "$out/$name.pem"
done
for name in server untrusted-server; do
    cp "$work/$name.key" "$out/$name.key"
    chmod 600 "$out/$name.key"
done
# Last: its presence tells the build that the whole set is there.
cp "$work/dev-ca.pem" "$out/dev-ca.pem"
