#!/bin/sh
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: Ombra developers
#
# Makes the demo broker's own test authority and its server certificate for localhost and
# 127.0.0.1. The authority's key lives only in a temporary folder and is thrown away, so the
# authority can never sign anything else: trusting it trusts this one server certificate.
set -eu
out="$(cd "$(dirname "$0")" && pwd)/certs"
days=9125
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

openssl ecparam -name prime256v1 -genkey -noout -out "$work/ca.key"
openssl req -new -x509 -sha256 -days "$days" -key "$work/ca.key" \
    -subj "/O=Ombra/CN=Ombra broker-sim test authority" \
    -addext "basicConstraints=critical,CA:TRUE,pathlen:0" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" \
    -out "$out/ca.pem"

openssl ecparam -name prime256v1 -genkey -noout -out "$work/server.key"
openssl pkcs8 -topk8 -nocrypt -in "$work/server.key" -out "$out/server-key.pem"
openssl req -new -sha256 -key "$work/server.key" -subj "/O=Ombra/CN=localhost" -out "$work/server.csr"
cat > "$work/server.ext" <<EXT
basicConstraints=critical,CA:FALSE
keyUsage=critical,digitalSignature
extendedKeyUsage=serverAuth
subjectAltName=DNS:localhost,IP:127.0.0.1
EXT
openssl x509 -req -sha256 -days "$days" -in "$work/server.csr" -CA "$out/ca.pem" \
    -CAkey "$work/ca.key" -CAserial "$work/ca.srl" -CAcreateserial -extfile "$work/server.ext" -out "$out/server.pem"
