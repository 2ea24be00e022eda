"""A real SMTP server on a free loopback port for one message, then checks it.

Prints the port on the first line; after one message (or the time limit) prints
what it received, one fact a line:
  FROM <envelope sender>
  RCPT <envelope recipient>            (one line each)
  HEADER <name>: <value>               (To, Cc, Bcc, Subject, From as parsed)
  BODY <line>                          (the text part, one line each)
  ATTACHMENT <file name> MATCH|MISMATCH|UNEXPECTED
Arguments: expected attachment files (compared by file name, byte for byte; the
server hands the message over with LF line ends, so text parts, whose line breaks
are the message's own, are compared with CR LF taken as LF).
"""
import asyncore
import email
import email.policy
import os
import smtpd
import sys
import time

TIME_LIMIT = 30
expected = {os.path.basename(p): open(p, "rb").read() for p in sys.argv[1:]}
received = []


class Sink(smtpd.SMTPServer):
    def process_message(self, peer, mailfrom, rcpttos, data, **kwargs):
        received.append((mailfrom, rcpttos, data))
        return None


server = Sink(("127.0.0.1", 0), None, decode_data=False)
print(server.socket.getsockname()[1], flush=True)
deadline = time.monotonic() + TIME_LIMIT
# Served until a message has come and its client has gone (after QUIT).
while time.monotonic() < deadline:
    asyncore.loop(timeout=0.2, count=1)
    if received and len(asyncore.socket_map) <= 1:
        break
server.close()

for mailfrom, rcpttos, data in received:
    print("FROM", mailfrom)
    for r in rcpttos:
        print("RCPT", r)
    message = email.message_from_bytes(data, policy=email.policy.default)
    for name in ("From", "To", "Cc", "Bcc", "Subject"):
        for value in message.get_all(name, []):
            print("HEADER %s: %s" % (name, value))
    body = message.get_body(preferencelist=("plain",))
    if body is not None:
        for line in body.get_content().splitlines():
            print("BODY", line)
    for part in message.iter_attachments():
        name = part.get_filename()
        content = part.get_payload(decode=True)
        if name not in expected:
            verdict = "UNEXPECTED"
        else:
            wanted = expected[name]
            if part.get_content_maintype() == "text":
                wanted = wanted.replace(b"\r\n", b"\n")
            verdict = "MATCH" if content == wanted else "MISMATCH"
            if verdict == "MISMATCH":
                print("got %r wanted %r" % (content, wanted), file=sys.stderr)
        print("ATTACHMENT", name, verdict)
sys.stdout.flush()
