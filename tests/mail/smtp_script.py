"""A scripted SMTP server for one connection on a free loopback port.

Usage: smtp_script.py SCENARIO. Prints the port on the first line; when the client
has gone (or the time limit has passed) prints every line the client sent, each as
"C: <line>" (message text lines as "D: <line>").

Scenarios:
  normal         every command accepted
  helo_fallback  "HELO <name>" refused, "HELO" alone accepted
  refused_rcpt   RCPT TO:<refused@example.net> answered 550
  bad_data       DATA answered 250 instead of 354
  multiline      greeting and HELO reply are multi-line replies sent in one segment
  silent         the connection is accepted and never answered
  cut_reply      the greeting's second line is cut off by closing the connection
"""
import socket
import sys
import time

TIME_LIMIT = 20
scenario = sys.argv[1]
listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
listener.bind(("127.0.0.1", 0))
listener.listen(1)
listener.settimeout(TIME_LIMIT)
print(listener.getsockname()[1], flush=True)
log = []


def reply_to(line):
    upper = line.upper()
    if upper.startswith("HELO"):
        if scenario == "helo_fallback" and upper != "HELO":
            return b"501 Syntax: HELO alone, please\r\n"
        if scenario == "multiline":
            return b"250-first line\r\n250-second line\r\n250 last line\r\n"
        return b"250 Hello\r\n"
    if upper.startswith("MAIL FROM:"):
        return b"250 Sender ok\r\n"
    if upper.startswith("RCPT TO:"):
        if scenario == "refused_rcpt" and "refused@example.net" in line:
            return b"550 No such user here\r\n"
        return b"250 Recipient ok\r\n"
    if upper == "DATA":
        if scenario == "bad_data":
            return b"250 Not what you expected\r\n"
        return None  # data mode
    if upper == "QUIT":
        return b"221 Bye\r\n"
    return b"500 Unknown command\r\n"


try:
    conn, _ = listener.accept()
    conn.settimeout(TIME_LIMIT)
    deadline = time.monotonic() + TIME_LIMIT
    if scenario == "multiline":
        conn.sendall(b"220-Welcome\r\n220-to the test\r\n220 server\r\n")
    elif scenario == "cut_reply":
        conn.sendall(b"220-Welcome\r\n220-to the")
        conn.close()
        raise StopIteration
    elif scenario != "silent":
        conn.sendall(b"220 Test server ready\r\n")
    buffer = b""
    in_data = False
    while time.monotonic() < deadline:
        chunk = conn.recv(65536)
        if not chunk:
            break
        buffer += chunk
        while b"\r\n" in buffer:
            raw, buffer = buffer.split(b"\r\n", 1)
            line = raw.decode("latin-1")
            if in_data:
                if line == ".":
                    in_data = False
                    log.append("C: .")
                    conn.sendall(b"250 Message accepted\r\n")
                else:
                    log.append("D: " + line)
                continue
            log.append("C: " + line)
            if scenario == "silent":
                continue
            answer = reply_to(line)
            if answer is None:
                in_data = True
                conn.sendall(b"354 Send the text\r\n")
            else:
                conn.sendall(answer)
            if line.upper() == "QUIT":
                raise StopIteration
except (StopIteration, socket.timeout, ConnectionError):
    pass
for entry in log:
    print(entry)
sys.stdout.flush()
