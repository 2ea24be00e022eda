"""Writes mail texts made by Python's own coders, and the data they encode, into the
folder given as the only argument:
  data.bin           256 bytes 0..255 then a few more
  base64.txt         data.bin as base64 lines (base64.encodebytes)
  qp.txt, qp.raw     quoted-printable text (quopri) and its data
  uu.eml             a plain mail with a UU block of data.bin (binascii.b2a_uu)
  mime.eml           a MIME mail (email package): encoded-word subject, text body,
                     data.bin and notes.txt attached
  notes.txt          the text attachment
"""
import base64
import binascii
import os
import quopri
import sys
from email.message import EmailMessage
import email.policy

out = sys.argv[1]


def write(name, data):
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)


data = bytes(range(256)) + b"tail of the data"
write("data.bin", data)
write("base64.txt", base64.encodebytes(data))

qp_raw = (b"Caf\xe9 = coffee\r\n"
          + b"A long line " + b"word " * 40 + b"end\r\n"
          + b"tab\there and trailing blank \r\n")
write("qp.raw", qp_raw)
write("qp.txt", quopri.encodestring(qp_raw))

uu = [b"Subject: plain mail with a file", b"", b"Text before the file.", b"",
      b"begin 644 data.bin"]
for i in range(0, len(data), 45):
    uu.append(binascii.b2a_uu(data[i:i + 45]).rstrip(b"\n"))
uu += [binascii.b2a_uu(b"").rstrip(b"\n"), b"end", b""]
write("uu.eml", b"\r\n".join(uu))

notes = b"First line of the notes\r\nSecond line = two\r\n"
write("notes.txt", notes)
message = EmailMessage()
message["From"] = "Sender Name <sender@example.com>"
message["To"] = "one@example.com, \"Two, Second\" <two@example.com>"
message["Subject"] = "Caf\u00e9 au lait"
message.set_content("Hello from Python.\nSecond line.\n")
message.add_attachment(data, maintype="application", subtype="octet-stream",
                       filename="data.bin")
message.add_attachment(notes, maintype="text", subtype="plain", filename="notes.txt",
                       cte="quoted-printable")
write("mime.eml", message.as_bytes(policy=email.policy.SMTP))
