#!/bin/sh
# Signs one Windows program file in place with osslsigncode (Authenticode, SHA-256).
# Usage: sign_file.sh FILE CERT KEY [PKCS11_MODULE]
#   CERT: the signer's certificate chain (PEM); KEY: its private key, a PEM file, or a PKCS#11 URI
#   ("pkcs11:...") when PKCS11_MODULE names the token's module, so that a release key never leaves its token.
set -eu
file=$1 cert=$2 key=$3 module=${4:-}
signed="$file.signing"
rm -f -- "$signed"
if [ -n "$module" ]; then
    osslsigncode sign -pkcs11module "$module" -certs "$cert" -key "$key" -h sha256 \
        -n "Firmware Update Tool" -in "$file" -out "$signed" >/dev/null
else
    osslsigncode sign -certs "$cert" -key "$key" -h sha256 -n "Firmware Update Tool" \
        -in "$file" -out "$signed" >/dev/null
fi
mv -f -- "$signed" "$file"
