#!/usr/bin/env python3
"""Writes the seed inputs of the stream_peer and tls fuzz targets.

    tools/gen/gen_net_seeds.py tests/fuzz/corpus

The certificate seeds are made with the openssl command-line tool and a
throw-away key, so running it again gives different bytes of the same kinds.
"""

import os
import struct
import subprocess
import sys
import tempfile


def write(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def encoded_int(value):
    # The binary value encoding of an integer: type 2, then 32 bits.
    return struct.pack("<Ii", 2, value)


def encoded_string(text):
    raw = text.encode("utf-8")
    pad = (4 - len(raw) % 4) % 4
    return struct.pack("<II", 4, len(raw)) + raw + b"\0" * pad


def stream_peer_seeds(folder):
    value = encoded_int(7)
    # Reader 0: ops are read from the stream itself.
    write(folder, "buffer_var", b"\x00" + b"\x00" + struct.pack("<i", len(value)) + value)
    write(folder, "buffer_var_big_endian", b"\x00" + b"\x80" + struct.pack(">i", len(value)) + value)
    write(folder, "buffer_negative_var", b"\x00" + b"\x00" + b"\xff\xff\xff\xff")
    write(folder, "buffer_strings", b"\x00" + b"\x01" + struct.pack("<H", 6) + "h\u00e9llo".encode() + b"\x02" + struct.pack("<H", 5) + b"ab\0cd")
    write(folder, "buffer_script_reads", b"\x00" + b"\x04\x0a\x05\xf6\x06\x02\x07\x00\x03" + bytes(16))
    # Reader 1: pieces, each led by its length.
    frame = struct.pack("<I", 3) + b"\x01\x02\x03"
    var_frame = struct.pack("<I", len(encoded_string("hi"))) + encoded_string("hi")
    write(folder, "packets_in_pieces", b"\x01" + bytes([6]) + frame[:6] + bytes([1]) + frame[6:] + bytes([len(var_frame)]) + var_frame)
    write(folder, "packets_all_ones_length", b"\x01" + bytes([8]) + b"\xff\xff\xff\xff\x01\x02\x03\x04")
    # Reader 2: address texts.
    for i, text in enumerate(["192.168.0.1", "300.1.1.1", "fe80::52e5:49ff:fe93:1baf", "::ffff:192.168.0.1", "2001:0db8:85f345:0000:0000:8a2e:0370:7334", "1:2:3:4:5:6:7:8:9", "::1::2", "*"]):
        write(folder, "address_%d" % i, b"\x02" + text.encode())


def tls_seeds(folder):
    with tempfile.TemporaryDirectory() as tmp:
        key = os.path.join(tmp, "k.pem")
        subprocess.run(["openssl", "genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out", key], check=True, capture_output=True)
        for name, subj, ext in [
            ("cert_san_wildcard", "/CN=leaf", "subjectAltName=DNS:*.example.test,IP:127.0.0.1"),
            ("cert_common_name", "/CN=www.example.test", None),
            ("cert_san_ip_only", "/CN=www.example.test", "subjectAltName=IP:127.0.0.1"),
        ]:
            der = os.path.join(tmp, name + ".der")
            cmd = ["openssl", "req", "-x509", "-new", "-key", key, "-subj", subj, "-days", "1", "-outform", "DER", "-out", der]
            if ext:
                cmd += ["-addext", ext]
            subprocess.run(cmd, check=True, capture_output=True)
            with open(der, "rb") as f:
                write(folder, name, b"\x01" + f.read())
    # A server's first record header: handshake, TLS 1.2, then a short body.
    write(folder, "server_record_header", b"\x00" + b"\x16\x03\x03\x00\x04\x02\x00\x00\x00")
    write(folder, "server_alert", b"\x00" + b"\x15\x03\x03\x00\x02\x02\x28")
    for i, (pattern, host) in enumerate([
        ("*.example.test", "www.example.test"),
        ("w*.example.test", "w.example.test"),
        ("xn--*.example.test", "xn--a.example.test"),
        ("a*b*.example.test", "axb*.example.test"),
        ("*.test", "a.test"),
    ]):
        write(folder, "names_%d" % i, b"\x02" + pattern.encode() + b"\0" + host.encode())


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    corpus = sys.argv[1]
    stream_peer_seeds(os.path.join(corpus, "stream_peer"))
    tls_seeds(os.path.join(corpus, "tls"))


if __name__ == "__main__":
    main()
