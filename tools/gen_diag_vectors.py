#!/usr/bin/python3
"""Makes known-answer vectors for zel/system/diagcrypto with python3-cryptography
(Debian's package, run with /usr/bin/python3).

Run once; the output (tests/data/diag/vectors.json) is committed, so the tests
never need python. The keys and nonces are fixed so that our sealing can be
checked byte for byte against this independent implementation.
"""
import base64
import json
import os
import sys

from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric.ed25519 import Ed25519PrivateKey
from cryptography.hazmat.primitives.asymmetric.x25519 import X25519PrivateKey
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
from cryptography.hazmat.primitives.kdf.hkdf import HKDF

INFO = b"korvane-diag-v1"
AAD = b"kv-diag1"
RAW = dict(encoding=serialization.Encoding.Raw, format=serialization.PublicFormat.Raw)
RAW_PRIV = dict(encoding=serialization.Encoding.Raw, format=serialization.PrivateFormat.Raw,
                encryption_algorithm=serialization.NoEncryption())


def record_key(shared, eph, recipient, info=INFO):
    return HKDF(algorithm=hashes.SHA256(), length=32, salt=eph + recipient, info=info).derive(shared)


def seal(recipient_pub, plaintext, eph_priv, nonce, info=INFO, aad=AAD):
    eph_pub = eph_priv.public_key().public_bytes(**RAW)
    rec = recipient_pub.public_bytes(**RAW)
    key = record_key(eph_priv.exchange(recipient_pub), eph_pub, rec, info)
    return base64.b64encode(eph_pub + nonce + AESGCM(key).encrypt(nonce, plaintext, aad)).decode()


def fixed(n, start):
    return bytes((start + i * 7) % 256 for i in range(n))


def main():
    recipient = X25519PrivateKey.from_private_bytes(fixed(32, 1))
    other = X25519PrivateKey.from_private_bytes(fixed(32, 99))
    rec_pub = recipient.public_key()
    out = {
        "info": INFO.decode(), "aad": AAD.decode(),
        "recipient_private": recipient.private_bytes(**RAW_PRIV).hex(),
        "recipient_public": rec_pub.public_bytes(**RAW).hex(),
        "other_private": other.private_bytes(**RAW_PRIV).hex(),
        "seal": [], "hkdf": [], "wrong_params": [], "canonical": [], "ed25519": {},
    }
    plaintexts = [b"", b"{\"k\": \"x\"}", "ünïcödé \u20b9 record".encode(), bytes(range(256)) * 2]
    for i, pt in enumerate(plaintexts):
        eph = X25519PrivateKey.from_private_bytes(fixed(32, 50 + i))
        nonce = fixed(12, 200 + i)
        out["seal"].append({
            "plaintext_hex": pt.hex(),
            "ephemeral_private": eph.private_bytes(**RAW_PRIV).hex(),
            "nonce": nonce.hex(),
            "blob": seal(rec_pub, pt, eph, nonce),
        })
    for i in range(3):
        shared, eph, rec = fixed(32, 10 + i), fixed(32, 60 + i), fixed(32, 120 + i)
        out["hkdf"].append({"shared": shared.hex(), "eph": eph.hex(), "recipient": rec.hex(),
                            "key": record_key(shared, eph, rec).hex()})
    eph = X25519PrivateKey.from_private_bytes(fixed(32, 77))
    out["wrong_params"] = [
        seal(rec_pub, b"other info", eph, fixed(12, 1), info=b"korvane-diag-v2"),
        seal(rec_pub, b"other aad", eph, fixed(12, 2), aad=b"kv-diag2"),
    ]
    payloads = [
        {"b": 1, "a": "\u00e9"},
        {"z": {"y": 1, "x": [2, "a\"b"]}},
        {},
        {"t": "pwreset", "machine": "M-01", "nonce": ""},
        {"ctl": "\b\f\n\r\t\x01\x1f\\/\x7f", "\u20b9": True, "n": None, "neg": -42, "list": [False, {"b": 2, "a": 1}]},
        {"\U0001f600": "emoji", "\u00ff": "y", "Z": "upper", "a": "lower"},
    ]
    for p in payloads:
        out["canonical"].append({"payload": p, "bytes_hex": json.dumps(
            p, sort_keys=True, separators=(",", ":"), ensure_ascii=False).encode("utf-8").hex()})
    signer = Ed25519PrivateKey.from_private_bytes(fixed(32, 5))
    msg = json.dumps(payloads[3], sort_keys=True, separators=(",", ":"), ensure_ascii=False).encode()
    out["ed25519"] = {
        "public": signer.public_key().public_bytes(**RAW).hex(),
        "payload": payloads[3],
        "signature": signer.sign(msg).hex(),
    }
    path = os.path.join(os.path.dirname(__file__), "..", "tests", "data", "diag", "vectors.json")
    with open(path, "w", encoding="utf-8") as f:
        json.dump(out, f, indent=1, ensure_ascii=True)
        f.write("\n")
    print("wrote", os.path.normpath(path), file=sys.stderr)


if __name__ == "__main__":
    main()
