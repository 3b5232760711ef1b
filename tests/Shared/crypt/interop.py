#!/usr/bin/env python3
"""Reads and writes protected files with python's hashlib/zlib and the openssl
command line only, as an independent check of the C++ code.

  interop.py JOBS     one job a line, tab-separated:
                      read   PASS  RAW|ZLIB  IN  OUT
                      write  PASS  RAW|0-9   IN  OUT
"""
import hashlib, os, subprocess, sys, zlib

def key_hex(passphrase):
    return hashlib.sha256(passphrase.encode("cp1252")).hexdigest()

def aes(mode, passphrase, iv, data):
    args = ["openssl", "enc", mode, "-aes-256-cbc", "-nopad", "-K", key_hex(passphrase), "-iv", iv.hex()]
    return subprocess.run(args, input=data, stdout=subprocess.PIPE, check=True).stdout

def read(passphrase, kind, data):
    plain = aes("-d", passphrase, data[:16], data[16:])
    count = plain[-1]
    assert count < 16, "count byte"
    plain = plain[: len(plain) - 16 + count]
    digest, body = plain[:16], plain[16:]
    assert hashlib.md5(body).digest() == digest, "digest"
    return body if kind == "RAW" else zlib.decompress(body)

def write(passphrase, kind, data):
    body = data if kind == "RAW" else zlib.compress(data, int(kind))
    plain = hashlib.md5(body).digest() + body
    rest = len(plain) % 16
    plain = plain + bytes(15 - rest) + bytes([rest])
    iv = os.urandom(16)
    return iv + aes("-e", passphrase, iv, plain)

def main():
    with open(sys.argv[1], encoding="utf-8") as jobs:
        for line in jobs.read().splitlines():
            op, passphrase, kind, src, dst = line.split("\t")
            with open(src, "rb") as f:
                data = f.read()
            out = read(passphrase, kind, data) if op == "read" else write(passphrase, kind, data)
            with open(dst, "wb") as f:
                f.write(out)

main()
