#!/usr/bin/python3
"""Python's own mail parser on a received mail file, for the mail tests.

Prints the header names joined by "|", the sender's display name, the
sender's address, the recipients joined by ", ", the decoded subject and the
decoded body with LF line ends.
"""
import email
import email.policy
import sys

with open(sys.argv[1], "rb") as f:
    m = email.message_from_binary_file(f, policy=email.policy.default)
sender = m["From"].addresses[0]
print("|".join(m.keys()))
print(sender.display_name)
print(sender.addr_spec)
print(", ".join(a.addr_spec for a in m["To"].addresses))
print(m["Subject"])
sys.stdout.write(m.get_content().replace("\r\n", "\n"))
