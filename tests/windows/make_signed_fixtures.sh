#!/usr/bin/env bash
# The signed DLLs of the trust tests, made on the build machine with OpenSSL
# and osslsigncode from a DLL built for the target:
#   make_signed_fixtures.sh <dll> <folder>
# writes into folder: root.der and root.pem (a test root of its own),
# other-root.pem (a root that issued nothing here), unsigned.dll (the DLL as
# built) and signed.dll (signed by a leaf of that root, the chain embedded).
set -euo pipefail
dll="$(realpath "$1")" out="$(realpath -m "$2")"
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

cat >ext.cnf <<'CNF'
[root]
basicConstraints = critical, CA:TRUE
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
[leaf]
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature
extendedKeyUsage = codeSigning
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
CNF
openssl req -x509 -newkey rsa:2048 -nodes -keyout root.key -out root.pem -days 3650 -sha256 \
    -subj "/CN=Drovik Test Root" -extensions root -config <(cat /etc/ssl/openssl.cnf ext.cnf) 2>/dev/null
openssl req -x509 -newkey rsa:2048 -nodes -keyout other.key -out other-root.pem -days 3650 -sha256 \
    -subj "/CN=Drovik Other Root" -extensions root -config <(cat /etc/ssl/openssl.cnf ext.cnf) 2>/dev/null
openssl req -newkey rsa:2048 -nodes -keyout leaf.key -out leaf.csr -subj "/CN=Drovik Test Signer" 2>/dev/null
openssl x509 -req -in leaf.csr -CA root.pem -CAkey root.key -CAcreateserial -out leaf.pem -days 3650 \
    -sha256 -extfile ext.cnf -extensions leaf 2>/dev/null
cat leaf.pem root.pem >chain.pem
osslsigncode sign -certs chain.pem -key leaf.key -h sha256 -n "Drovik test DLL" \
    -in "$dll" -out signed.dll >/dev/null
openssl x509 -in root.pem -outform DER -out root.der
cp root.der root.pem other-root.pem signed.dll "$out/"
cp "$dll" "$out/unsigned.dll"
