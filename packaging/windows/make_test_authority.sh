#!/bin/sh
# Makes a throwaway code-signing authority and signer for builds and CI: FOLDER/ca.pem (the authority, to
# verify against), FOLDER/signer.pem (signer and authority, the chain osslsigncode embeds), FOLDER/signer.key.
# Never a release key: those stay on their token (sign_file.sh takes a PKCS#11 URI).
set -eu
folder=$1
[ -f "$folder/signer.key" ] && [ -f "$folder/signer.pem" ] && [ -f "$folder/ca.pem" ] && exit 0
mkdir -p "$folder"
cd "$folder"
openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 3650 -sha256 \
    -subj "/CN=Firmware Update Tool Test Authority" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
openssl req -newkey rsa:2048 -nodes -keyout signer.key -out signer.csr -sha256 \
    -subj "/CN=Firmware Update Tool Test Signer" 2>/dev/null
printf '%s\n' "basicConstraints=critical,CA:FALSE" "keyUsage=critical,digitalSignature" \
    "extendedKeyUsage=codeSigning" >signer.ext
openssl x509 -req -in signer.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out signer.crt -days 3650 \
    -sha256 -extfile signer.ext 2>/dev/null
cat signer.crt ca.pem >signer.pem
rm -f signer.csr signer.ext
