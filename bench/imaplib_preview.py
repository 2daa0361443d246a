#!/usr/bin/env python3
# What Python's imaplib does for the same preview: log in, examine INBOX and
# fetch every header block in one UID FETCH. Prints the seconds it took.
#   imaplib_preview.py PORT USER PASSWORD
import imaplib
import sys
import time

port, user, password = int(sys.argv[1]), sys.argv[2], sys.argv[3]
start = time.perf_counter()
client = imaplib.IMAP4("127.0.0.1", port)
client.login(user, password)
client.select("INBOX", readonly=True)
status, data = client.uid("FETCH", "1:*", "(UID RFC822.SIZE FLAGS BODY.PEEK[HEADER])")
client.logout()
headers = sum(1 for item in data if isinstance(item, tuple))
print(f"{time.perf_counter() - start:.6f} {headers}")
