#!/usr/bin/python3
"""Reads a mail as it arrived (file given) with Python's email package, default policy,
and prints it as JSON: the headers decoded, and the tree of parts with each part's
content type, parameters, transfer encoding, file name and decoded bytes (base64), and
the address headers as email.utils.getaddresses reads them ([name, address] pairs)."""

import base64
import email
import email.policy
import email.utils
import json
import sys


def part_json(part):
    out = {
        "type": part.get_content_type(),
        "charset": part.get_param("charset"),
        "encoding": part.get("Content-Transfer-Encoding"),
        "filename": part.get_filename(),
        "disposition": part.get_content_disposition(),
        "headers": [[k, str(v)] for k, v in part.items()],
        "defects": [type(d).__name__ for d in part.defects],
    }
    if part.is_multipart():
        out["parts"] = [part_json(p) for p in part.iter_parts()] if hasattr(part, "iter_parts") \
            else [part_json(p) for p in part.get_payload()]
    else:
        payload = part.get_payload(decode=True) or b""
        out["bytes"] = base64.b64encode(payload).decode()
        if part.get_content_maintype() == "text":
            out["text"] = payload.decode(part.get_content_charset() or "ascii", errors="replace")
    return out


def main():
    with open(sys.argv[1], "rb") as f:
        raw = f.read()
    message = email.message_from_bytes(raw, policy=email.policy.default)
    out = part_json(message)
    out["addresses"] = {
        name: [list(pair) for pair in email.utils.getaddresses([str(v) for v in message.get_all(name, [])])]
        for name in ("From", "To", "Cc", "Reply-To", "Disposition-Notification-To")
    }
    print(json.dumps(out))


if __name__ == "__main__":
    main()
